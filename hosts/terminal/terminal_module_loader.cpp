#include "terminal_module_loader.h"

#include "module_loader.h"

namespace terminal {

const TerminalModule* load_module(std::string& why_not) {
    static const modules::Module<TerminalModule> module("the terminal module", kTerminalModuleFile,
                                                        TAPATAN_TERMINAL_MODULE_ENTRY, kTerminalModuleInterface);
    return module.get(why_not);
}

}  // namespace terminal
