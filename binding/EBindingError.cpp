/*
 * Hands the message to std::logic_error, which keeps its own copy.
 */
#include "binding/EBindingError.h"

EBindingError::EBindingError(const std::string& what) : std::logic_error(what) {}
