// tierlane: the game. For now the headless driver; the window comes with the SDL2 backend.
#include "HeadlessDriver.h"

int main(int argc, char** argv) { return tl::HeadlessDriver::Main(argc, argv); }
