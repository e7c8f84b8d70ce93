// The mouse probe in a web page, for the browser tests to move the mouse over.
#include "mouse_probe_program.h"
#include "web_host.h"

int main() {
    web::run_in_page(probe::mouse_probe);
    return 0;
}
