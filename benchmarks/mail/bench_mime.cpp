// Decoding a fetched message: a 2 MB base64 attachment, a long Czech quoted-printable text,
// 4 MB of HTML in one line and a crafted 1 MB header, against only splitting the same bytes
// into lines.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "platform/mail/codec.h"
#include "platform/mail/mime.h"

namespace {

std::string AttachmentMessage() {
    std::string data(2 << 20, '\0');
    uint32_t x = 1;
    for (char& c : data) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    std::string b64 = zuv::mail::Base64Encode(data);
    std::string m = "Subject: velka\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nahoj\r\n--b\r\n"
                    "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=a.bin\r\n\r\n";
    for (size_t i = 0; i < b64.size(); i += 76) m += b64.substr(i, 76) + "\r\n";
    return m + "--b--\r\n";
}

std::string TextMessage() {
    std::string m = "Subject: text\r\nContent-Type: text/plain; charset=iso-8859-2\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    for (int i = 0; i < 20000; ++i) m += "P=F8=EDli=B9 =BElu=BBou=E8k=FD k=F9=F2 =FAp=ECl =EF=E1belsk=E9 =F3dy " + std::to_string(i) + "\r\n";
    return m;
}

void Decode(benchmark::State& state, const std::string& message) {
    zuv::TMimeDecoder mime;
    size_t lines = 0;
    mime.OnPartLine = [&](std::string_view) { ++lines; };
    mime.OnPartBegin = [&] { mime.DestStream = std::make_shared<std::ostringstream>(); };
    for (auto _ : state) {
        std::istringstream in(message);
        mime.DecodeStream(in);
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

// A 4 MB HTML part in base64 whose text has no line end at all.
std::string OneLineHtmlMessage() {
    std::string b64 = zuv::mail::Base64Encode("<html><body>" + std::string(4 << 20, 'x') + "</body></html>");
    std::string m = "Subject: html\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    for (size_t i = 0; i < b64.size(); i += 76) m += b64.substr(i, 76) + "\r\n";
    return m;
}

void BM_DecodeAttachment2MB(benchmark::State& state) { Decode(state, AttachmentMessage()); }
void BM_DecodeOneLineHtml4MB(benchmark::State& state) { Decode(state, OneLineHtmlMessage()); }
void BM_DecodeCzechText(benchmark::State& state) { Decode(state, TextMessage()); }

// A 1 MB subject full of "=?" that never form an encoded word (a crafted message): looking
// for the words must stay one pass over the value.
void BM_DecodeLongHeaderOfBrokenWords(benchmark::State& state) {
    std::string subject;
    while (subject.size() < (1u << 20)) subject += "=?a?Q?x ";
    for (auto _ : state) benchmark::DoNotOptimize(zuv::mail::DecodeHeaderValue(subject));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * subject.size()));
}

// The floor: reading the same message line by line and nothing more.
void BM_SplitLinesOnly(benchmark::State& state) {
    const std::string message = AttachmentMessage();
    for (auto _ : state) {
        std::istringstream in(message);
        size_t n = 0;
        for (std::string line; std::getline(in, line);) n += line.size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

}  // namespace

BENCHMARK(BM_DecodeAttachment2MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCzechText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOneLineHtml4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLongHeaderOfBrokenWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
