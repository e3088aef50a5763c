// plover: views Quake 2 models and Quake 3 players with curved PN-triangle tessellation.
#include "plover/MainForm.h"
int main(int argc, char** argv) {
    return platform::RunProgram<TForm1>(argc, argv);
}
