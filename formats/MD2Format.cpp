/*
 * Defines the shared MD2 normal table from an included list.
 */
#include "formats/MD2Format.h"

const std::array<std::array<float, 3>, MD2NormalCount> MD2Normals = {{
#include "formats/MD2Normals.inc"
}};
