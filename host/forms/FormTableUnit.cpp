/*
 * Looks a control up by exact name; if a table repeats a name, the first entry wins.
 */
#include "forms/FormTableUnit.h"

#include <string>

const TFormControl& ControlOf(const TFormTable& table, std::string_view name) {
  for (const TFormControl& control : table.Controls)
    if (control.Name == name) return control;
  throw std::out_of_range("form " + std::string(table.Name) + " has no control " + std::string(name));
}
