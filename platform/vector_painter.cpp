/*
 * Returns the one program-wide painter services object, created on first use.
 */
#include "platform/vector_painter.h"

TVectorPainterServices& VectorPainterServices() {
  static TVectorPainterServices services;
  return services;
}
