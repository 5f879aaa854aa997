// The POP3 client against a peer that says the fuzzer's bytes, in pieces of varying size, to a
// session of every command.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/mail/pop3.h"

namespace {

// A transport that opens without a network, accepts every write and hands out the fuzzer's bytes
// as the server's replies.
class TFuzzTransport : public zuv::TMailTransport {
public:
    TFuzzTransport(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data), size) {}
    bool Open(const std::string&, const std::string&, int, const zuv::TPumpHook&, std::string&) override {
        open_ = true;
        return true;
    }
    bool Write(std::string_view, int, const zuv::TPumpHook&, std::string&) override { return true; }
    // Returns 0 once every byte has been handed out. Otherwise each piece's first byte sets its
    // length, from 1 to 64, capped at the bytes left: a first byte of 71 gives 71 % 64 + 1 = 8.
    long Read(std::string& into, int, const zuv::TPumpHook&, std::string&) override {
        if (at_ >= data_.size()) return 0;
        // The first byte of each piece picks its length.
        const size_t n = std::min<size_t>(1 + static_cast<unsigned char>(data_[at_]) % 64, data_.size() - at_);
        into.append(data_, at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    // The peer counts as closed only after Close.
    bool PeerClosed() override { return !open_; }
    std::string LocalAddress() const override { return open_ ? "127.0.0.1" : ""; }

private:
    std::string data_;
    size_t at_ = 0;
    bool open_ = false;
};

}  // namespace

// A failed Connect ends the run. Otherwise Stat and List run once, then each message command runs
// for messages 1 to 3, and Quit ends the session.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuv::TPop3Client pop;
    pop.SetTransport(std::make_unique<TFuzzTransport>(data, size));
    pop.UserName = "jan";
    pop.PassWord = "tajne";
    size_t lines = 0;
    pop.OnMessageLine = [&] { lines += pop.LastResponse().size(); };
    if (!pop.Connect()) return 0;
    pop.Stat();
    // List runs first with MsgNum 0, then again for each message in the loop.
    pop.MsgNum = 0;
    pop.List();
    for (int n = 1; n <= 3; ++n) {
        pop.MsgNum = n;
        pop.MsgLines = 0;
        pop.Top();
        pop.List();
        pop.Retr();
        pop.Uidl();
        pop.Dele();
    }
    pop.Quit();
    return 0;
}
