#include "window_launch.h"

#include "front_end_run.h"
#include "machine.h"
#include "sdl_module_loader.h"
#include "window_device.h"
#include "window_host.h"

namespace window {

std::unique_ptr<WindowDevice> open_window(const WindowOptions& options, std::string& why_not) {
    const sdl::SdlModule* module = sdl::load_module(why_not);
    if (!module) return nullptr;
    if (!module->open_window) {
        why_not = "the SDL module has no window";
        return nullptr;
    }
    return module->open_window(options, why_not);
}

int run_in_window(std::unique_ptr<WindowDevice> device, void (*program)(), audio::Speaker& speaker,
                  const pc::PrinterPort::Sink& printer, const pc::Seating& seating) {
    return host::reporting_failure([&] {
        WindowHost host(*device, speaker);
        auto silenced = [&](pc::Machine&, const pc::RunResult&) { speaker.set(0); };
        return host::run_machine(host, program, {seating, printer, true}, silenced).status;
    });
}

int run_in_window(void (*program)(), const WindowOptions& options, audio::Speaker& speaker,
                  const pc::PrinterPort::Sink& printer, const pc::Seating& seating, std::string& why_not) {
    std::unique_ptr<WindowDevice> device = open_window(options, why_not);
    if (!device) return kNoWindow;
    return run_in_window(std::move(device), program, speaker, printer, seating);
}

}  // namespace window
