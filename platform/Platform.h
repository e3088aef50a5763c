// The window toolkit every program is written against: forms with events, controls, timers, idle
// processing, dialogs, message boxes, clipboard, cursor and the common command-line options.
// Programs include this header and never call SDL or Dear ImGui themselves.
#pragma once

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/FileFilter.h"
#include "platform/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Options.h"
#include "platform/System.h"
