// kestrel: the cel-shaded terrain demo.
#include "kestrel/MainForm.h"
int main(int argc, char** argv) {
    return platform::RunProgram<TGLForm>(argc, argv);
}
