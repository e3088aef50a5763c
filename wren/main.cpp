// wren: the nine-tile terrain demo.
#include "wren/MainForm.h"

int main(int argc, char** argv) {
    platform::Application().Title = "wren-Demo";
    TGLForm form;
    return platform::Run(argc, argv, form);
}
