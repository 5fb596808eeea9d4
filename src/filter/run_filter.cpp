#include "filter/run_filter.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/shown.h"
#include "dialogue/secret_questions.h"
#include "failure/exit_status.h"
#include "failure/failure.h"
#include "filter/fd_io.h"
#include "filter/line_filter.h"
#include "filter/secret_line.h"
#include "filter/terminal_prompt.h"
#include "host/error_line.h"
#include "host/host.h"
#include "host/secrecy.h"
#include "host/start.h"
#include "host/write_error.h"
#include "os/os.h"

namespace mero::filter {
namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kFailed = exit_status(Ending::Failed);

// A secret that ends the run, with the message that says why.
struct SecretRefused {
  std::string message;
};

enum class Secret { Passphrase, Passkey };

// The questions and the refusals of the dialogue's path for this direction.
struct Asking {
  cli::Direction direction;
  // Null until a secret has to be asked for at the terminal.
  std::unique_ptr<TerminalPrompt> prompt;

  std::string question(Secret secret, const Text& passphrase) const {
    const bool encoding = direction == cli::Direction::Encode;
    if (secret == Secret::Passphrase) {
      return std::string(encoding ? secrets::kEncodePassphraseQuestion
                                  : secrets::kDecodePassphraseQuestion);
    }
    return encoding ? secrets::encode_passkey_question(passphrase)
                    : std::string(secrets::kDecodePasskeyQuestion);
  }

  // When decoding, no passphrase is refused, so it is asked for only once; a passkey is checked in
  // both directions.
  std::optional<std::string_view> refusal(Secret secret, const Text& answer) const {
    if (secret == Secret::Passkey) return secrets::passkey_refusal(answer);
    if (direction == cli::Direction::Encode) return secrets::encode_passphrase_refusal(answer);
    return std::nullopt;
  }
};

Text read_line_from(const cli::SecretSource& source) {
  if (source.kind == cli::SecretSource::Kind::Descriptor) {
    // FdSource does not close its descriptor, so the one named by the caller stays open, unlike
    // the file below, which InputFile closes.
    FdSource descriptor(source.descriptor);
    try {
      return read_secret_line(descriptor);
    } catch (const InputError& error) {
      const std::string name = "descriptor " + std::to_string(source.descriptor);
      throw SecretRefused{host::system_message(name.c_str(), error.error)};
    }
  }
  try {
    const InputFile file(source.file.c_str());
    FdSource descriptor(file.fd());
    return read_secret_line(descriptor);
  } catch (const InputError& error) {
    throw SecretRefused{host::system_message(cli::shown(source.file).c_str(), error.error)};
  }
}

// Gets one secret from its source and checks it. A refused answer from a file or descriptor ends
// the run, since nobody is there to correct it; at the terminal the reason is shown and the
// question comes again.
Text take_secret(Asking& asking, const cli::SecretSource& source, Secret secret,
                 const Text& passphrase) {
  const char* const name = secret == Secret::Passphrase ? "passphrase" : "passkey";
  if (source.kind != cli::SecretSource::Kind::Terminal) {
    try {
      Text answer = read_line_from(source);
      if (const auto refusal = asking.refusal(secret, answer)) {
        throw SecretRefused{std::string(*refusal)};
      }
      return answer;
    } catch (const SecretTooLong&) {
      throw SecretRefused{std::string("the ") + name + " is longer than " +
                          std::to_string(Text::kMaxLength) + " characters"};
    }
  }
  // Opened on first need and kept for the second secret. When neither secret comes from the
  // terminal, none is opened.
  if (!asking.prompt) asking.prompt = TerminalPrompt::open();
  if (!asking.prompt) {
    throw SecretRefused{std::string("no terminal to ask for the ") + name + " (use --" + name +
                        "-fd)"};
  }
  const std::string question = asking.question(secret, passphrase);
  for (;;) {
    Text answer = asking.prompt->ask(question);
    const auto refusal = asking.refusal(secret, answer);
    if (!refusal) return answer;
    asking.prompt->say(*refusal);
  }
}

// Every input in turn; a missing or unreadable one is reported and the rest
// still run, as cat does. A line too long ends the run there.
int filter_inputs(const cli::FilterRequest& request, const Text& passphrase,
                  const Text& passkey) {
  FdSink sink(kOutput);
  OutputBuffer output(sink);
  LineFilter filter(request.direction, passphrase, passkey, output);
  int status = 0;
  const std::vector<std::string> standard_input{"-"};
  // No names means standard input, as if "-" had been given. The list is a named variable so that
  // both choices are lvalues and the reference binds without copying request.files.
  const auto& names = request.files.empty() ? standard_input : request.files;
  try {
    for (const std::string& name : names) {
      try {
        if (name == "-") {
          FdSource input(kInput);
          filter.run(input);
        } else {
          // The file must outlive the source that reads from it, since its destructor closes the
          // descriptor.
          const InputFile file(name.c_str());
          FdSource input(file.fd());
          filter.run(input);
        }
      } catch (const InputError& error) {
        // Lines already collected go out before the message, so the two keep their order. A write
        // refused here leaves this handler as OutputError and is caught by the outer try.
        output.flush();
        host::write_error_line(host::system_message(cli::shown(name).c_str(), error.error));
        // The status is never set back, so one failed input makes the whole run fail even when
        // later ones succeed.
        status = kFailed;
      } catch (const LineTooLong& too_long) {
        output.flush();
        host::write_error_line(cli::shown(name) + ":" + std::to_string(too_long.line) +
                               ": line longer than " + std::to_string(Text::kMaxLength) +
                               " characters");
        return kFailed;
      }
    }
    // The buffer does not flush itself when destroyed; without this, the last lines of the run
    // would be lost.
    output.flush();
  } catch (const OutputError& error) {
    return host::report_write_error(error.error);
  }
  return status;
}

}  // namespace

int run_filter(const cli::FilterRequest& request) {
  // Output sent nowhere would look like a run that worked.
  if (os::system().is_closed(kOutput)) return host::report_write_error(EBADF);
  try {
    host::open_missing_standard_descriptors();
    os::open_system();
    host::keep_secrets_private();
    // A reader that goes away gives EPIPE, which ends the run quietly.
    os::system().ignore_signal(SIGPIPE);
    Asking asking{request.direction, nullptr};
    const Text passphrase =
        take_secret(asking, request.passphrase, Secret::Passphrase, Text());
    const Text passkey = take_secret(asking, request.passkey, Secret::Passkey, passphrase);
    asking.prompt.reset();
    return filter_inputs(request, passphrase, passkey);
  } catch (const SecretRefused& refused) {
    host::write_error_line(refused.message);
    return kSecretStatus;
  } catch (const Break&) {
    return exit_status(Ending::Broken);
  } catch (const Terminated& terminated) {
    return exit_status(Ending::Signalled, terminated.signal);
  } catch (const host::StartRefused& refused) {
    host::write_error_line(refused.what());
  } catch (const std::system_error& error) {
    host::write_error_line(error.what());
  } catch (const std::bad_alloc&) {
    host::write_error_line("out of memory");
  } catch (const Failure&) {
    // Only a Text past its limit could raise here, and the readers keep
    // every line within it: a fault of the program, as is any other.
    host::write_error_line("internal error");
  } catch (const std::exception&) {
    host::write_error_line("internal error");
  }
  return kFailed;
}

}  // namespace mero::filter
