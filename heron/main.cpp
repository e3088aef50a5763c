// heron: views animated Unreal vertex meshes.
#include "heron/MainForm.h"
int main(int argc, char** argv) {
    return platform::RunProgram<TMainForm>(argc, argv);
}
