/*
 * Throws a Failure carrying its number and the raising line, with the file reduced to a number.
 */
#include "failure/failure.h"

#include "failure/source_files.h"

namespace mero {

Location location_of(const char* file, int line) {
  return Location{source_file_number(file), line};
}

void raise_failure(int number, const char* file, int line) {
  throw Failure{number, location_of(file, line)};
}

}  // namespace mero
