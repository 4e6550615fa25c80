// Reading and writing the definitions file: an XML document with the program's header comment,
// a "Vantreco-Kestrel" root, one "Defn" element per definition and one "Channel" element per
// channel. Numbers are written as the unsigned form of their 32-bit pattern and read back by the
// shared number parser, so signed fields round-trip.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <sstream>

#include "core/FolderPaths.h"
#include "core/Format.h"
#include "core/Logfile.h"
#include "core/XMLMgr.h"
#include "definitions/ChannelDefns.h"

namespace kestrel {

namespace {

constexpr const char* kRootName = "Vantreco-Kestrel";
constexpr const char* kWriterSourceName = "ChannelDefns";
constexpr int kWriterSourceLine = 294;
constexpr int kAsideNameAttempts = 1000;
constexpr std::size_t kReadChunk = 65536;

// A document whose indented text can be taken, for writing through CFileWriter.
class CDefnsDocument : public CXMLMgr {
  public:
    std::string IndentedText() {
        std::ostringstream out;
        Document().save(out, "\t", pugi::format_indent | pugi::format_no_declaration,
                        pugi::encoding_utf8);
        return out.str();
    }
};

enum class ReadOutcome { kRead, kMissing, kFailed };

// The whole file; on failure errno says why.
ReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    if (fd < 0) {
        return errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kFailed;
    }
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return ReadOutcome::kFailed;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadOutcome::kRead;
}

// Why the loaded document is not a definitions list, or empty when it is one.
std::string ProblemWith(const CXMLMgr& document, bool loaded) {
    if (!loaded) {
        return document.GetLastError();
    }
    const std::string rootName = CXMLMgr::GetNodeName(document.GetRoot());
    if (rootName != kRootName) {
        return StrFormat("the root element is \"%s\", not \"%s\"", rootName.c_str(), kRootName);
    }
    return {};
}

void ReadChannel(XMLNode element, CDefnChannel& channel) {
    // A missing attribute reads as empty text, that is 0 or false, and so overwrites the default.
    channel.m_bAudio = CXMLMgr::GetAttributeBool(element, "Audio");
    channel.m_bEnable = CXMLMgr::GetAttributeBool(element, "Enable");
    channel.m_nMode = CXMLMgr::GetAttributeInt(element, "Mode");
    channel.m_nBandwidthHz = CXMLMgr::GetAttributeUInt(element, "BandwidthHz");
    channel.m_nFrequency = CXMLMgr::GetAttributeUInt(element, "Frequency");
    channel.m_nSoundcardIndex = CXMLMgr::GetAttributeInt(element, "SoundcardIndex");
    channel.m_strSoundcardName = CXMLMgr::GetAttribute(element, "SoundcardName");
    channel.m_strTitle = CXMLMgr::GetAttribute(element, "Title");
    channel.m_nFilterLow = CXMLMgr::GetAttributeInt(element, "FilterLow");
    channel.m_nFilterHigh = CXMLMgr::GetAttributeInt(element, "FilterHigh");
    channel.m_nFilterWidth = CXMLMgr::GetAttributeInt(element, "FilterWidth");

    // Repairs of values that would make the channel unusable.
    if (channel.m_nBandwidthHz == 0) {
        channel.m_nBandwidthHz = CDefnChannel::kDefaultBandwidthHz;
    }
    if (channel.m_nFilterWidth == 0) {
        channel.m_nFilterLow = CDefnChannel::kDefaultFilterLow;
        channel.m_nFilterHigh = CDefnChannel::kDefaultFilterHigh;
        channel.m_nFilterWidth = CDefnChannel::kDefaultFilterWidth;
    }
}

void WriteChannel(XMLNode element, const CDefnChannel& channel) {
    CXMLMgr::SetAttribute(element, "SoundcardName", channel.m_strSoundcardName);
    CXMLMgr::SetAttribute(element, "Title", channel.m_strTitle);
    CXMLMgr::SetAttributeBool(element, "Audio", channel.m_bAudio);
    CXMLMgr::SetAttributeBool(element, "Enable", channel.m_bEnable);
    CXMLMgr::SetAttributeUInt(element, "BandwidthHz", channel.m_nBandwidthHz);
    CXMLMgr::SetAttributeUInt(element, "FilterHigh",
                              static_cast<std::uint32_t>(channel.m_nFilterHigh));
    CXMLMgr::SetAttributeUInt(element, "FilterLow",
                              static_cast<std::uint32_t>(channel.m_nFilterLow));
    CXMLMgr::SetAttributeUInt(element, "FilterWidth",
                              static_cast<std::uint32_t>(channel.m_nFilterWidth));
    CXMLMgr::SetAttributeUInt(element, "Frequency", channel.m_nFrequency);
    CXMLMgr::SetAttributeUInt(element, "Mode", static_cast<std::uint32_t>(channel.m_nMode));
    CXMLMgr::SetAttributeUInt(element, "SoundcardIndex",
                              static_cast<std::uint32_t>(channel.m_nSoundcardIndex));
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A free name beside the file that says it could not be read and when it was put aside:
// KestrelChannelDefns.unreadable-20120202-140500.xml. Empty when every name tried is taken: an
// earlier copy is never overwritten.
std::string AsideName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : std::string();

    const std::tm time = GetXMLHeaderFacts().localTime;
    const std::string base =
        stem + StrFormat(".unreadable-%04d%02d%02d-%02d%02d%02d", time.tm_year + 1900,
                         time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    std::string name = base + extension;
    for (int n = 2; n < kAsideNameAttempts && Exists(name); ++n) {
        name = StrFormat("%s-%d%s", base.c_str(), n, extension.c_str());
    }
    return Exists(name) ? std::string() : name;
}

CDefnsFileResult Failure(DefnsFileStatus status, std::string text) {
    GetLogfile().WriteText(kDefnsLogSource, text);
    return {status, std::move(text)};
}

// A file at path that is not a definitions list is a user's data we could not read: it is copied
// aside before the new list replaces it. One that cannot even be read is not replaced at all.
CDefnsFileResult KeepUnreadableFile(const std::string& path, IFileOps& ops) {
    std::string bytes;
    switch (ReadWholeFile(path, bytes)) {
        case ReadOutcome::kMissing:
            return {};
        case ReadOutcome::kFailed: {
            const int error = errno;
            return Failure(DefnsFileStatus::kFailed,
                           StrFormat("Saving \"%s\" failed: the file there cannot be read (%s), "
                                     "so it is not replaced",
                                     path.c_str(), SystemErrorText(error).c_str()));
        }
        case ReadOutcome::kRead:
            break;
    }
    if (bytes.empty()) {
        return {};  // nothing to keep
    }
    CXMLMgr probe;
    const bool loaded = probe.LoadXML(bytes);
    if (ProblemWith(probe, loaded).empty()) {
        return {};
    }
    const std::string aside = AsideName(path);
    if (aside.empty()) {
        return Failure(DefnsFileStatus::kFailed,
                       StrFormat("Saving \"%s\" failed: the unreadable file there could not be "
                                 "copied aside, so it is not replaced (every name for the copy is "
                                 "taken)",
                                 path.c_str()));
    }
    const CWriteResult copied = CFileWriter(ops).Replace(aside, bytes);
    if (!copied.bOk) {
        return Failure(DefnsFileStatus::kFailed,
                       StrFormat("Saving \"%s\" failed: the unreadable file there could not be "
                                 "copied aside, so it is not replaced (%s)",
                                 path.c_str(), copied.strError.c_str()));
    }
    GetLogfile().Write(kDefnsLogSource, "The unreadable file \"%s\" was copied to \"%s\"",
                       path.c_str(), aside.c_str());
    return {};
}

}  // namespace

std::string CChannelDefns::FilePathIn(const std::string& userFolder) {
    return userFolder.empty() ? std::string() : userFolder + kFileName;
}

CDefnsFileResult CChannelDefns::Load() {
    const std::string path = FilePathIn(GetFolderPaths().GetUserFolder());
    if (path.empty()) {
        Clear();
        return Failure(DefnsFileStatus::kFailed,
                       "The channel definitions cannot be read: there is no per-user folder");
    }
    return LoadFrom(path, true);
}

CDefnsFileResult CChannelDefns::Save(IFileOps& ops) const {
    const std::string path = FilePathIn(GetFolderPaths().GetUserFolder());
    if (path.empty()) {
        return Failure(DefnsFileStatus::kFailed,
                       "The channel definitions cannot be saved: there is no per-user folder");
    }
    return SaveFile(path, ops);
}

CDefnsFileResult CChannelDefns::LoadFile(const std::string& path) {
    return LoadFrom(path, false);
}

CDefnsFileResult CChannelDefns::LoadFrom(const std::string& path, bool ownFile) {
    Clear();
    std::string bytes;
    switch (ReadWholeFile(path, bytes)) {
        case ReadOutcome::kMissing:
            return {DefnsFileStatus::kMissing, {}};
        case ReadOutcome::kFailed: {
            const int error = errno;
            return Failure(DefnsFileStatus::kUnreadable,
                           StrFormat("The channel definitions file \"%s\" cannot be read: %s",
                                     path.c_str(), SystemErrorText(error).c_str()));
        }
        case ReadOutcome::kRead:
            break;
    }
    return ParseText(bytes, path, ownFile);
}

CDefnsFileResult CChannelDefns::LoadText(std::string_view text, const std::string& path) {
    return ParseText(text, path, false);
}

CDefnsFileResult CChannelDefns::ParseText(std::string_view text, const std::string& path,
                                          bool ownFile) {
    Clear();
    CXMLMgr document;
    const bool loaded = document.LoadXML(text);
    const std::string problem = ProblemWith(document, loaded);
    if (!problem.empty()) {
        return Failure(
            DefnsFileStatus::kUnreadable,
            StrFormat(
                "The channel definitions file \"%s\" cannot be read: %s%s", path.c_str(),
                problem.c_str(),
                ownFile
                    ? ". It is kept as it is, and copied aside before the first save writes over it"
                    : ""));
    }

    const XMLNode root = document.GetRoot();
    for (XMLNode element = CXMLMgr::FindChild(root, "Defn", false); element;
         element = CXMLMgr::FindNextSibling(element, "Defn")) {
        auto defn = std::make_unique<CChannelDefn>();
        defn->m_strTitle = CXMLMgr::GetAttribute(element, "Title");
        defn->m_bEnableCenter = CXMLMgr::GetAttributeBool(element, "EnableCenter");
        defn->m_nCenterFrequency = CXMLMgr::GetAttributeUInt(element, "CenterFrequency");
        CDefnChannel channel;
        for (XMLNode child = CXMLMgr::FindChild(element, "Channel", false); child;
             child = CXMLMgr::FindNextSibling(child, "Channel")) {
            channel.SetDefaults();
            ReadChannel(child, channel);
            defn->AddChannel(channel);
        }
        m_defns.push_back(std::move(defn));
    }
    return {};
}

std::string CChannelDefns::FormatFile(const std::string& path) const {
    CDefnsDocument document;
    if (!document.Create(true, path, kWriterSourceName, kWriterSourceLine)) {
        return {};
    }
    document.CreateRoot(kRootName, "", true);
    document.SetRootAttribute("Description", "Channel definitions");
    document.SetRootAttribute("Created", FormatCreatedStamp(GetXMLHeaderFacts().localTime));
    for (const auto& defn : m_defns) {
        const XMLNode element = document.AddElement(XMLNode(), "Defn", "");
        CXMLMgr::SetAttribute(element, "Title", defn->m_strTitle);
        CXMLMgr::SetAttributeBool(element, "EnableCenter", defn->m_bEnableCenter);
        CXMLMgr::SetAttributeUInt(element, "CenterFrequency",
                                  defn->m_bEnableCenter ? defn->m_nCenterFrequency : 0);
        for (std::size_t i = 0; i < defn->GetChannelCount(); ++i) {
            WriteChannel(document.AddElement(element, "Channel", ""), *defn->GetChannel(i));
        }
    }
    return document.IndentedText();
}

CDefnsFileResult CChannelDefns::SaveFile(const std::string& path, IFileOps& ops) const {
    const std::string text = FormatFile(path);
    if (text.empty()) {
        return Failure(
            DefnsFileStatus::kFailed,
            StrFormat("Saving \"%s\" failed: the document could not be built", path.c_str()));
    }
    // Through a link, the copy aside and the temporary file go beside the file it leads to.
    std::string target;
    if (const CWriteResult found = CFileWriter::FindTarget(path, target); !found.bOk) {
        return {DefnsFileStatus::kFailed, found.strError};
    }
    CDefnsFileResult kept = KeepUnreadableFile(target, ops);
    if (!kept.Ok()) {
        return kept;
    }
    const CWriteResult written = CFileWriter(ops).Replace(target, text);
    if (!written.bOk) {
        return {DefnsFileStatus::kFailed, written.strError};
    }
    return {};
}

}  // namespace kestrel
