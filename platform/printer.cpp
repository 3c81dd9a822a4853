// Printer 0 on a host file or device.
#include "platform/printer.h"

#include <unistd.h>

#include <string>

#include "platform/dos_file.h"

namespace tarvik {

namespace {

struct PrinterState {
  bool configured = false;
  std::string path;
  int fd = -1;
  bool failed = false;  // a write or flush failed since the printer was last (re)opened
  std::string pending;  // bytes sent but not yet passed on
  int timeoutMs = DOS_DEVICE_TIMEOUT_MS;
};

PrinterState& Printer() {
  static PrinterState state;
  return state;
}

constexpr uint8_t READY = PRINTER_NOT_BUSY | PRINTER_SELECTED;
constexpr uint8_t ABSENT = PRINTER_SELECTED | PRINTER_NO_PAPER;
constexpr size_t PENDING_LIMIT = 4096;

void CloseFile() {
  PrinterState& p = Printer();
  if (p.fd >= 0) ::close(p.fd);
  p.fd = -1;
  p.pending.clear();
}

// Opens the file when it is not open yet; true when it is open. The open never blocks: a FIFO
// without a reader or a device that cannot be had makes the printer not ready.
bool EnsureOpen() {
  PrinterState& p = Printer();
  if (!p.configured) return false;
  if (p.fd < 0) {
    p.fd = DosOpenDevice(p.path.c_str(), true, false);
    p.failed = false;
  }
  return p.fd >= 0;
}

// Passes the pending bytes on; a failure (an error, or a device that takes nothing for the bounded
// time) marks the printer failed and drops them.
bool PassOn() {
  PrinterState& p = Printer();
  if (p.pending.empty()) return !p.failed;
  const bool ok = p.fd >= 0 && DosWriteBounded(p.fd, p.pending.data(), p.pending.size(), p.timeoutMs);
  p.pending.clear();
  if (!ok) p.failed = true;
  return !p.failed;
}

}  // namespace

void SetPrinterPath(const char* hostPath) {
  const int timeoutMs = Printer().timeoutMs;
  ResetPrinter();
  Printer().timeoutMs = timeoutMs;
  if (hostPath && *hostPath) {
    Printer().configured = true;
    Printer().path = hostPath;
  }
}

uint8_t PrinterStatus(int printer) {
  if (printer != 0 || !Printer().configured) return ABSENT;
  PrinterState& p = Printer();
  if (p.failed && p.pending.empty()) {
    // A printer that failed is asked again from the start, as a user fixing it would expect; the
    // failure has been reported by the flush or the byte that met it.
    CloseFile();
  }
  return EnsureOpen() ? READY : PRINTER_IO_ERROR;
}

uint8_t PrinterWriteByte(int printer, uint8_t byte) {
  if (printer != 0 || !Printer().configured) return ABSENT | PRINTER_TIMEOUT;
  if (!EnsureOpen()) return PRINTER_IO_ERROR | PRINTER_TIMEOUT;
  PrinterState& p = Printer();
  if (p.failed) return PRINTER_IO_ERROR | PRINTER_TIMEOUT;
  p.pending.push_back(static_cast<char>(byte));
  if ((byte == '\n' || byte == '\f' || p.pending.size() >= PENDING_LIMIT) && !PassOn())
    return PRINTER_IO_ERROR | PRINTER_TIMEOUT;
  return READY;
}

int PrinterFlush() {
  PrinterState& p = Printer();
  if (!p.configured || p.fd < 0) return 0;
  return PassOn() ? 0 : -1;
}

void SetPrinterTimeout(int milliseconds) { Printer().timeoutMs = milliseconds; }

void ResetPrinter() {
  CloseFile();
  Printer() = PrinterState();
}

}  // namespace tarvik
