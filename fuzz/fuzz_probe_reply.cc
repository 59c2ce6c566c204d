// The reader of the terminal's cursor-position answer to the character-set probe, on
// arbitrary bytes from the terminal (the answer among keys typed meanwhile, or none). The
// bytes are read by ReadProbeReply as one string, and by AskTerminalForUtf8 from a socket
// that holds them (its reads of 256 bytes cut them anywhere). Promises:
// - an answer is the first ESC [ ROW ; COLUMN R in the bytes (ROW digits, COLUMN one to
//   four digits), UTF-8 when COLUMN is 3; with an answer, exactly its bytes are taken and
//   the rest, in order, is kept; without one, nothing is taken and the rest is left alone;
// - the probe sends the probe and the erase and nothing else, gives the same answer as the
//   reader, and loses no byte: what it hands back as typed and what it left unread are the
//   bytes without the answer.
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "hosts/terminal/terminal_charset.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of an answer at `at`, or 0.
size_t AnswerAt(std::string_view s, size_t at) {
  if (s.substr(at, 2) != "\033[") return 0;
  size_t i = at + 2, digits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) ++digits;
  if (digits == 0 || i >= s.size() || s[i] != ';') return 0;
  digits = 0;
  for (++i; i < s.size() && IsDigit(s[i]); ++i) ++digits;
  if (digits == 0 || digits > 4 || i >= s.size() || s[i] != 'R') return 0;
  return i + 1 - at;
}

struct Answer {
  std::optional<bool> utf8;
  std::string rest;  // the bytes without the answer
};

Answer FirstAnswer(std::string_view s) {
  for (size_t at = 0; at < s.size(); ++at) {
    if (const size_t n = AnswerAt(s, at)) {
      const std::string_view answer = s.substr(at, n);
      const std::string_view column = answer.substr(answer.find(';') + 1);
      const bool three = column.find_first_not_of('0') != std::string_view::npos &&
                         column.substr(column.find_first_not_of('0')) == "3R";
      return {three, std::string(s.substr(0, at)) + std::string(s.substr(at + n))};
    }
  }
  return {std::nullopt, std::string(s)};
}

std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Answer want = FirstAnswer(bytes);

  std::string rest = "untouched";
  const std::optional<bool> read = hosts::ReadProbeReply(bytes, rest);
  if (read != want.utf8) fuzz::Fail("the reader's answer is not the first answer's");
  if (read ? rest != want.rest : rest != "untouched") {
    fuzz::Fail("the reader took other bytes than the answer's");
  }

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) fuzz::Fail("no socket pair");
  const int terminal = pair[0], program = pair[1];
  if (write(terminal, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    fuzz::Fail("cannot fill the socket");
  }
  shutdown(terminal, SHUT_WR);  // no more bytes come: the probe's wait ends at once
  std::string typed = "before:";
  const std::optional<bool> asked = hosts::AskTerminalForUtf8(program, 1000, typed);
  shutdown(program, SHUT_WR);
  const std::string sent = ReadAll(terminal);
  const std::string unread = ReadAll(program);
  close(terminal);
  close(program);
  if (sent != std::string(hosts::kProbeBytes) + hosts::kProbeErase) {
    fuzz::Fail("the probe sent other bytes than the probe and the erase");
  }
  if (asked != want.utf8) fuzz::Fail("the probe's answer is not the reader's");
  if (typed + unread != "before:" + want.rest) fuzz::Fail("the probe lost or took typed bytes");
  return 0;
}
