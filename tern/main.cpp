// tern: the clock texture demo.
#include "tern/MainForm.h"

int main(int argc, char** argv) {
    TForm1 form;
    return platform::Run(argc, argv, form);
}
