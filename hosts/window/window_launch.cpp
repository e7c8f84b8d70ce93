#include "window_launch.h"

#include "machine.h"
#include "sdl_module_loader.h"

namespace window {

RunMachine machine_runner(void (*program)(), const pc::PrinterPort::Sink& printer, const pc::Seating& seating) {
    return [program, printer, seating](pc::Host& front_end) {
        pc::Machine machine(pc::seat(seating, front_end));
        machine.mouse.available = true;
        if (printer) machine.printer.attach(printer);
        return machine.run(program);
    };
}

int run_in_window(void (*program)(), const WindowOptions& options, audio::Speaker& speaker,
                  const pc::PrinterPort::Sink& printer, const pc::Seating& seating, std::string& why_not) {
    const sdl::SdlModule* module = sdl::load_module(why_not);
    if (!module) return kNoWindow;
    if (!module->run_in_window) {
        why_not = "the SDL module has no window";
        return kNoWindow;
    }
    return module->run_in_window(WindowRequest{options, machine_runner(program, printer, seating), &speaker, &why_not});
}

}  // namespace window
