#include "ImageWriters.h"
