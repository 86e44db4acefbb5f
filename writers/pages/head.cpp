/*
 * Puts together the opening text of an HTML page from fixed tags and a style rule given by the
 * caller, in a tight or a spaced layout. Both builders pass their parts in output order to one
 * joining helper and share the language and body tags. The caller's texts go in as they stand,
 * without escaping.
 */
#include "writers/pages/head.h"

#include <initializer_list>

namespace kestirep::pages {

namespace {

constexpr std::string_view kLanguage = "<meta http-equiv=\"Content-Language\" content=\"ru\">";
constexpr std::string_view kType = "<meta http-equiv=\"Content-Type\" content=\"text/html;\ncharset=windows-1251\">";
constexpr std::string_view kTypeBroken =
    "<meta http-equiv=\"Content-Type\" \ncontent=\"text/html; charset=windows-1251\">";
constexpr std::string_view kBody = "<body bgcolor=\"#FFFFFF\">";

std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts)
        out += p;
    return out;
}

} // namespace

std::string compactHead(std::string_view style, bool withHtml)
{
    return joined({withHtml ? "<html>" : "", "<head>", kLanguage, kType, "<style><!--", style, "--></style></head>",
                   kBody, "<center>\n"});
}

std::string spacedHead(bool typeBreak, std::string_view style, std::string_view before, std::string_view after)
{
    // The blanks depend on the break: one follows the tag broken before "content=", two follow the
    // other.
    return joined({"<html> <head> ", kLanguage, " ", typeBreak ? kTypeBroken : kType, typeBreak ? " " : "  ",
                   "<style> <!--", style, "--> </style> </head>", before, kBody, " <center>", after, "\n"});
}

} // namespace kestirep::pages
