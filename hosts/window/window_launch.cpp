/*
 * Loads the SDL module, has it open a window device, then stacks host and machine on that device
 * and runs the program to its end; each failure before that returns kNoWindow.
 */
#include "window_launch.h"

#include "machine.h"
#include "sdl_module_loader.h"
#include "window_device.h"
#include "window_host.h"

namespace window {

int run_in_window(void (*program)(), const WindowOptions& options, audio::Speaker& speaker,
                  const pc::PrinterPort::Sink& printer, const pc::Seating& seating, std::string& why_not) {
    const sdl::SdlModule* module = sdl::load_module(why_not);
    if (!module) return kNoWindow;
    if (!module->open_window) {
        why_not = "the SDL module has no window";
        return kNoWindow;
    }
    std::unique_ptr<WindowDevice> device = module->open_window(options, why_not);
    if (!device) return kNoWindow;
    // Locals die in reverse order: the machine goes before the host it is seated on, and the host
    // before its window.
    WindowHost host(*device, speaker);
    pc::Machine machine(pc::seat(seating, host));
    machine.mouse.available = true;
    if (printer) machine.printer.attach(printer);
    pc::RunResult result = machine.run(program);
    // The speaker is the caller's and outlives this run, so a last tone must not sound on.
    speaker.set(0);
    return result.status;
}

}  // namespace window
