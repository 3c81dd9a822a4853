// Printer 0 on a host file or device.
#include "platform/printer.h"

#include <string>

#include "platform/dos_file.h"

namespace {

struct PrinterState {
  bool configured = false;
  std::string path;
  FILE* file = nullptr;
};

PrinterState& Printer() {
  static PrinterState state;
  return state;
}

constexpr uint8_t READY = PRINTER_NOT_BUSY | PRINTER_SELECTED;
constexpr uint8_t ABSENT = PRINTER_SELECTED | PRINTER_NO_PAPER;

// Opens the file when it is not open yet; true when it is open.
bool EnsureOpen() {
  PrinterState& p = Printer();
  if (!p.configured) return false;
  if (!p.file) p.file = DosOpen(p.path.c_str(), "ab");
  return p.file != nullptr;
}

}  // namespace

void SetPrinterPath(const char* hostPath) {
  ResetPrinter();
  if (hostPath && *hostPath) {
    Printer().configured = true;
    Printer().path = hostPath;
  }
}

uint8_t PrinterStatus(int printer) {
  if (printer != 0 || !Printer().configured) return ABSENT;
  return EnsureOpen() ? READY : PRINTER_IO_ERROR;
}

uint8_t PrinterWriteByte(int printer, uint8_t byte) {
  if (printer != 0 || !Printer().configured) return ABSENT | PRINTER_TIMEOUT;
  if (!EnsureOpen()) return PRINTER_IO_ERROR | PRINTER_TIMEOUT;
  PrinterState& p = Printer();
  if (DosWrite(&byte, 1, 1, p.file) != 1) return PRINTER_IO_ERROR | PRINTER_TIMEOUT;
  if (byte == '\n' || byte == '\f') DosFlush(p.file);
  return READY;
}

void PrinterFlush() {
  if (Printer().file) DosFlush(Printer().file);
}

void ResetPrinter() {
  PrinterState& p = Printer();
  if (p.file) DosClose(p.file);
  p = PrinterState();
}
