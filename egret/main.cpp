// egret: the terrain drawing benchmark, vertex arrays against a display list.
#include "egret/MainForm.h"
int main(int argc, char** argv) {
    return platform::RunProgram<TForm1>(argc, argv);
}
