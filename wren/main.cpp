// wren: the nine-tile terrain demo.
#include "wren/MainForm.h"
int main(int argc, char** argv) {
    return platform::RunProgram<TGLForm>(argc, argv, "wren-Demo");
}
