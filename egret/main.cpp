// egret: the terrain drawing benchmark, vertex arrays against a display list.
#include "egret/MainForm.h"

int main(int argc, char** argv) {
    TForm1 form;
    return platform::Run(argc, argv, form);
}
