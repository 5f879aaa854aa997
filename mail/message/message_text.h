#pragma once
// Texts the message window makes from a shown message: the fields of a reply, rich text for
// saving, and the check of a link's target before it is opened. Qt-free.
#include <string>
#include <vector>

namespace zuv {

struct TReplyFields {
    std::string Sender, Recipient, Subject;
    std::vector<std::string> Quoted;  // the lines to append to the body, each with "> "
};

// Sender: the address of the message's To; recipient: its Return-Path, else the address of
// its From; subject kept when "RE:" (any case) starts at one of its first four characters,
// else "Re: " in front; quoted: the text lines, or when there are none the HTML runs.
TReplyFields MakeReply(const std::string& from, const std::string& to, const std::string& returnPath,
                       const std::string& subject, const std::vector<std::string>& textLines,
                       const std::vector<std::string>& htmlRuns);

// The subject of an answer or a forward (see MakeReply).
std::string ReplySubject(const std::string& subject);

// The lines as a rich-text document: "\", "{" and "}" escaped, characters beyond ASCII as
// Unicode escapes, one paragraph a line.
std::string LinesToRtf(const std::vector<std::string>& lines);

// Whether a link may be opened: only http, https and mailto targets.
bool IsOpenableLink(const std::string& target);

}  // namespace zuv
