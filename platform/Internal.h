// Helpers the layer's units share (not part of the programs' interface): walking a form's
// components, the guard that reports a handler's exception, and the form's geometry on screen.
#pragma once

#include "platform/Forms.h"

#include <functional>

namespace platform {

// Calls f for every component of type T owned by control or by its child containers.
template <class T> void ForEach(TWinControl& control, const std::function<void(T&)>& f) {
    for (const auto& component : control.Components()) {
        if (auto* t = dynamic_cast<T*>(component.get())) f(*t);
        if (auto* child = dynamic_cast<TWinControl*>(component.get())) ForEach<T>(*child, f);
    }
}

// Calls f, showing any exception it raises with the default error report.
void Guarded(const std::function<void()>& f);

// The client point under the screen point, for the form's window, and back.
TPoint ScreenToClient(const TForm& form, TPoint screen);
TPoint ClientToScreen(const TForm& form, TPoint client);

// Raises the form's size to its constraints.
void ConstrainSize(TForm& form);

} // namespace platform
