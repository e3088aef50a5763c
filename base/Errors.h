// The exceptions that several parts of the system raise, named as the window toolkit names its
// own; each message is a whole sentence for the user.
#pragma once

#include <stdexcept>

// A file that cannot be opened: Cannot open file "NAME". REASON
class EFOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that was opened but cannot be read whole: a read error (a folder), or more than its
// bound: Cannot read file "NAME". REASON
class EReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Text that is not the number it should be ("'x' is not a valid integer value"), or a number
// outside its range.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that is not a picture the decoder reads ("Bitmap image is not valid").
class EInvalidGraphic : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
