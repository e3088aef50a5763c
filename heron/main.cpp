// heron: views animated Unreal vertex meshes.
#include "heron/MainForm.h"

int main(int argc, char** argv) {
    TMainForm form;
    return platform::Run(argc, argv, form);
}
