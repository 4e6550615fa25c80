#pragma once
// The numbers that tell apart soundcards sharing a name ("twins"), kept for good: each card keeps
// the number it was first given, also while it or its twins are missing, so that a channel's
// stored "Name (2)" names the same card in every session.
//
// A card is known by its key: its bus path where it has one (where it is plugged in), else the
// server's name for it. Two cards present at once never share a key: of cards with one key, all
// but the first in the byte order of their server names get the server name added to it.
//
// The memory is one settings file, Soundcards.conf in the program's settings folder
// ($XDG_CONFIG_HOME/Vantreco-Kestrel, else ~/.config/Vantreco-Kestrel), shared by the program
// and its headless twin. It is written only when a card is first given a number, atomically, and
// read once, at the first numbering. A text file, one card a line: the shared name, the number
// and the key, separated by tabs, with control characters, tabs, '%' and '#' written as %XX; a
// comment line (beginning with '#') at the top. Lines that cannot be read are passed over. When
// the file cannot be written the numbers still hold for the session; that is logged once (the
// writer logs the reason of each failed write).
//
// Safe on any thread: the lists are made by the device watch and by every channel's open at once.
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrel {

class CTwinNumbers {
  public:
    static constexpr const char* kFileName = "Soundcards.conf";

    // A card present now: the server's name for it and its bus path (empty without one).
    struct Card {
        std::string serverName;
        std::string busPath;
    };
    // The numbers remembered for one shared name, by key.
    using Kept = std::map<std::string, int>;

    // A memory kept in the file at path (none with an empty path: the numbers last the session).
    explicit CTwinNumbers(std::string path);

    // The memory of the soundcard list's outputs, in the file at DefaultPath() as it was at the
    // first use.
    static CTwinNumbers& Outputs();
    // The settings folder's Soundcards.conf; empty when there is neither XDG_CONFIG_HOME nor HOME.
    static std::string DefaultPath();

    // Forgets all it holds and keeps its numbers in the file at path from now on (read at the
    // next numbering), as a program started anew would.
    void UseFile(std::string path);

    // The numbers of the cards present now that share the name, index for index, remembering the
    // cards first seen and writing the file if there are any; empty when the name stays bare (one
    // card, and no number was ever given under the name).
    std::vector<int> Number(const std::string& name, const std::vector<Card>& cards);

    // The rule itself, on the numbers kept for one name: a card whose key is kept has its number;
    // a card first seen takes the lowest number not kept (in the byte order of the server names,
    // so that twins first seen together are numbered as the cards were before numbers were kept)
    // and is added to kept. With nothing kept, a card alone stays bare and is not added.
    static std::vector<int> Assign(Kept& kept, const std::vector<Card>& cards);

  private:
    void Load();  // lock held
    void Save();  // lock held
    // Writes the file anew; on failure gives the reason.
    bool Write(std::string& error) const;

    std::mutex m_lock;
    std::string m_strPath;
    bool m_bLoaded = false;
    bool m_bWriteFailureLogged = false;
    std::map<std::string, Kept> m_kept;  // by shared name
};

}  // namespace kestrel
