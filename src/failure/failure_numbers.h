/*
 * Gives raise sites names for the numbers that select a message when a failure is reported. Each
 * value here has a row in the message table, but no compile-time check ties the two together: a
 * new constant without a row would still build, and its report would read "Unprintable error".
 */
#pragma once
// The failure numbers the program raises, by name. Their messages are in report.cpp.

namespace mero::failure {

inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kInternalError = 51;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

}  // namespace mero::failure
