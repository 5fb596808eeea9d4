/*
 * Runs the dialogue and turns the exceptions that can end it into one RunEnd value.
 */
#include "host/run_end.h"

#include <exception>
#include <new>

#include "failure/failure.h"
#include "failure/failure_numbers.h"

namespace mero::host {
namespace {

// As a default argument, __builtin_LINE() is evaluated at the call, so the location names the
// catch clause that called, not this function.
RunEnd failed_here(int number, int line = __builtin_LINE()) {
  return {RunEnd::Kind::Failed, {number, location_of(__builtin_FILE(), line)}, 0};
}

}  // namespace

RunEnd run_to_end(const std::function<void()>& dialogue) {
  try {
    dialogue();
    return {};
  } catch (const Failure& failure) {
    return {RunEnd::Kind::Failed, failure, 0};
  } catch (const Break&) {
    return {RunEnd::Kind::Broken, {}, 0};
  } catch (const Terminated& terminated) {
    return {RunEnd::Kind::Signalled, {}, terminated.signal};
  } catch (const OutputFailed& refused) {
    return {RunEnd::Kind::OutputFailed, {}, 0, refused.error};
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception: caught after the general clause, it would count
    // as an internal error.
    return failed_here(failure::kOutOfStringSpace);
  } catch (const std::exception&) {
    return failed_here(failure::kInternalError);
  }
}

}  // namespace mero::host
