// tern: the clock texture demo.
#include "tern/MainForm.h"
int main(int argc, char** argv) {
    return platform::RunProgram<TForm1>(argc, argv);
}
