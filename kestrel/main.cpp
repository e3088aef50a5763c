// kestrel: the cel-shaded terrain demo.
#include "kestrel/MainForm.h"

int main(int argc, char** argv) {
    TGLForm form;
    return platform::Run(argc, argv, form);
}
