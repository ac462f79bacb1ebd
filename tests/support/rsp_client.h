// A bare remote-protocol client for tests that speak to the GDB server packet by packet,
// broken packets included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class RspClient {
public:
    // Connects to 127.0.0.1:`port`; connected() says whether that worked.
    explicit RspClient(uint16_t port);
    ~RspClient();
    RspClient(const RspClient &) = delete;
    RspClient &operator=(const RspClient &) = delete;

    bool connected() const { return fd_ >= 0; }
    void send_raw(std::string_view bytes);
    // Sends `payload` as a packet and returns the reply packet's payload.
    std::optional<std::string> request(std::string_view payload, int timeout_ms = 30'000);
    // The next reply packet's payload, skipping acknowledgements; nullopt on timeout or
    // when the server closed the connection.
    std::optional<std::string> reply(int timeout_ms = 30'000);
    // The next single byte ('+', '-'), nullopt on timeout or a closed connection.
    std::optional<char> next_byte(int timeout_ms = 30'000);
    // Whether the server has closed the connection (waits up to `timeout_ms` for it).
    bool closed_by_server(int timeout_ms);

private:
    int fd_ = -1;
    std::string pending_;
};
