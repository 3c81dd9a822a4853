// The printer BIOS for printer 0: a status byte and byte output. Printer 0 is the file or device
// named by the --printer=PATH option (platform_main.h), a host path; the bytes are appended to it
// as they are sent. It is ready when that path can be opened for writing; without a path it is
// never ready. Other printer numbers are never ready. The path is opened without blocking (a FIFO
// without a reader is not ready), and a device that takes no byte for the printer's timeout
// (DOS_DEVICE_TIMEOUT_MS) fails as a printer that does not react; every write is checked.
#pragma once

#include <cstdint>

namespace tarvik {

// Status bits as the BIOS reports them.
constexpr uint8_t PRINTER_TIMEOUT = 0x01;
constexpr uint8_t PRINTER_IO_ERROR = 0x08;
constexpr uint8_t PRINTER_SELECTED = 0x10;
constexpr uint8_t PRINTER_NO_PAPER = 0x20;
constexpr uint8_t PRINTER_ACK = 0x40;
constexpr uint8_t PRINTER_NOT_BUSY = 0x80;

// Sets (or, with null, removes) the path of printer 0. The file is opened on first use.
void SetPrinterPath(const char* hostPath);

// The status of printer 0: PRINTER_NOT_BUSY | PRINTER_SELECTED (0x90) when its path can be opened
// for writing (the file is then kept open for the bytes; after a failed write it is opened again);
// PRINTER_IO_ERROR when it cannot;
// PRINTER_SELECTED | PRINTER_NO_PAPER (0x30) when no path is set. The same rules for any other
// printer number give 0x30.
uint8_t PrinterStatus(int printer);

// Sends one byte to the printer, unchanged; returns the status after it (PRINTER_IO_ERROR and
// PRINTER_TIMEOUT when it or the bytes before it could not be passed on; every later byte then
// fails the same way until PrinterStatus opens the printer again). Bytes are passed on at every
// line feed and form feed, at PrinterFlush and at program end.
uint8_t PrinterWriteByte(int printer, uint8_t byte);
// Passes the bytes sent so far on: 0, or -1 when they (or earlier ones) could not be written.
int PrinterFlush();

// How long a device may take no byte before the printer fails (DOS_DEVICE_TIMEOUT_MS at start).
void SetPrinterTimeout(int milliseconds);

// Closes the printer file and forgets the path (the printer record's initial state).
void ResetPrinter();

}  // namespace tarvik
