// The web page's program: the game on the emulated PC, shown by the page around it.
#include "game.h"
#include "web_host.h"

namespace {
void game() { pc::main(); }
}  // namespace

int main() {
    web::run_in_page(game);
    return 0;
}
