// The serial ports the serial transport talks through: a small layer on termios
// and poll(), behind an interface so that tests can script a device the way a
// pseudo-terminal cannot (breaks).
//
//   SerialPorts& ports = serialPorts();
//   int port = ports.open("/dev/ttyS0");      // -1 when it cannot be had
//   ports.configure(port);                    // 57600 8N1, RTS/CTS
//   std::size_t got = ports.read(port, buffer, 6, serialTimings());
//   ports.close(port);
//
// Internal to the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp::detail {

// How long the serial transport waits, in milliseconds. The defaults are the
// line's own; tests shorten them.
struct SerialTimings {
    int readIntervalMs = 4000;  // longest silence between two octets of one read
    int readTotalMs = 4000;     // a read's whole time, plus readPerOctetMs per octet asked for
    int readPerOctetMs = 2;
    int writeTotalMs = 400;  // a write's whole time, plus writePerOctetMs per octet
    int writePerOctetMs = 2;
    int breakPulses = 3;       // breaks sent to wake the device
    int breakPulseMs = 20;     // each break held this long, then this long clear
    int answerPolls = 60;      // looks for the device's answering break
    int answerPollMs = 100;    // sleep before each look
    int answerSettleMs = 200;  // after the answer, before the input is discarded
};

// One port per handle; every call is given the handle open() returned.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;

    // Opens a serial device for this program alone; -1 when it does not exist,
    // is not a terminal device or is in use.
    virtual int open(const char* path) = 0;
    // 57600 baud, 8 data bits, no parity, 1 stop bit, raw, RTS/CTS flow control,
    // no software flow control, DTR low, the other modem lines ignored.
    virtual bool configure(int port) = 0;
    virtual bool setBreak(int port, bool on) = 0;
    // How many breaks the port has received so far; false when the port cannot tell.
    virtual bool breaksReceived(int port, std::uint32_t& count) = 0;
    // Drops whatever has arrived and not been read.
    virtual bool discardInput(int port) = 0;
    // Reads up to size octets within the timings' interval and total limits.
    // The number read (fewer on a time-out), or -1 when the port failed.
    virtual std::ptrdiff_t read(int port, std::uint8_t* buffer, std::size_t size, const SerialTimings& timings) = 0;
    // Writes within the timings' write limit; the number written, or -1.
    virtual std::ptrdiff_t write(int port, const std::uint8_t* data, std::size_t size,
                                 const SerialTimings& timings) = 0;
    virtual bool close(int port) = 0;
    virtual void sleep(int milliseconds) = 0;
};

// The ports of this system: termios on the device files.
class PosixSerialPorts : public SerialPorts {
public:
    int open(const char* path) override;
    bool configure(int port) override;
    bool setBreak(int port, bool on) override;
    bool breaksReceived(int port, std::uint32_t& count) override;
    bool discardInput(int port) override;
    std::ptrdiff_t read(int port, std::uint8_t* buffer, std::size_t size, const SerialTimings& timings) override;
    std::ptrdiff_t write(int port, const std::uint8_t* data, std::size_t size, const SerialTimings& timings) override;
    bool close(int port) override;
    void sleep(int milliseconds) override;
};

// The layer and timings the transport uses; nullptr restores the system's ports.
SerialPorts& serialPorts();
void setSerialPorts(SerialPorts* ports);
const SerialTimings& serialTimings();
void setSerialTimings(const SerialTimings& timings);

}  // namespace snmp::detail
