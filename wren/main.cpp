// wren: the nine-tile terrain demo.
#include "wren/MainForm.h"

int main(int argc, char** argv) {
    platform::Application().Title = "wren-Demo";
    return platform::RunProgram<TGLForm>(argc, argv);
}
