/*
 * Runs DOS file calls against real files under a host directory and checks both the answer and
 * what the host holds afterwards. The fixture prepares and inspects the host side with slash
 * paths, while DosFiles takes the program's names with backslashes and in any case. A call gives
 * back a DosResult: value carries a handle, a position or a byte count, and error is the DOS code
 * when ok is false. Handles and their pointers belong to one DosFiles object, so the steps of a
 * test build on each other.
 */
#include "platform/dos/dos_files.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dos_fixture.hpp"

namespace platform {
namespace {

using testing::bytesOf;

struct DosFilesFixture : testing::DosDirectoryFixture {
  // Makes one read of up to count bytes from the handle's current pointer and moves that pointer
  // on, so a second call gives what follows, or an empty string at the end.
  std::string readAll(DosFiles& dos, uint16_t handle, size_t count = 256) {
    std::vector<uint8_t> buffer(count);
    const DosResult read = dos.readFile(handle, buffer);
    EXPECT_TRUE(read.ok);
    return std::string(buffer.begin(), buffer.begin() + read.value);
  }
};

TEST_F(DosFilesFixture, CreateWriteMoveReadAndCloseWorkOnTheHostFileAtOnce) {
  DosFiles dos(root);
  const DosResult created = dos.createFile("listing.lst");
  ASSERT_TRUE(created.ok);
  EXPECT_EQ(created.value, DosFiles::firstFileHandle);
  const uint16_t handle = static_cast<uint16_t>(created.value);
  EXPECT_EQ(dos.writeFile(handle, bytesOf("Start row\r\n")).value, 11u);
  // Written means on the host: nothing is held back until the close.
  EXPECT_EQ(hostContent("listing.lst"), "Start row\r\n");
  // Offset 6 skips "Start "; the same handle both writes and reads, as a created file allows.
  EXPECT_EQ(dos.movePointer(handle, dos_origin::start, 6).value, 6u);
  EXPECT_EQ(readAll(dos, handle), "row\r\n");
  EXPECT_EQ(readAll(dos, handle), "");  // at the end: 0 bytes, no error
  EXPECT_TRUE(dos.closeFile(handle).ok);
  EXPECT_EQ(dos.openHandles(), 0);

  // Reopened for writing without truncation, moved to the end and appended to, as the log is.
  const DosResult opened = dos.openFile("LISTING.LST", dos_access::write);
  ASSERT_TRUE(opened.ok);
  // Moving to the end gives the file's length, 11 bytes from the first session, so the append
  // leaves the old text alone.
  EXPECT_EQ(dos.movePointer(static_cast<uint16_t>(opened.value), dos_origin::end, 0).value, 11u);
  EXPECT_EQ(dos.writeFile(static_cast<uint16_t>(opened.value), bytesOf("Finish")).value, 6u);
  EXPECT_TRUE(dos.closeFile(static_cast<uint16_t>(opened.value)).ok);
  EXPECT_EQ(hostContent("listing.lst"), "Start row\r\nFinish");

  // A create truncates.
  const DosResult again = dos.createFile("listing.lst");
  ASSERT_TRUE(again.ok);
  dos.closeFile(static_cast<uint16_t>(again.value));
  EXPECT_EQ(hostContent("listing.lst"), "");
}

TEST_F(DosFilesFixture, FailuresGiveDosErrorCodes) {
  hostFile("patterns/patt001.wav", "RIFF");
  hostFile("checks/check007/11201012.wav", "x");
  hostDirectory("empty");
  DosFiles dos(root);
  std::array<uint8_t, 4> buffer{};
  // The operations run in order on one DosFiles object and hold references to it and to buffer.
  // None may change the host or leave a handle open, or the checks after the loop fail.
  struct Case {
    const char* name;
    std::function<DosResult()> operation;
    DosError error;
  };
  // For open and delete, a missing last name gives fileNotFound and a missing directory before it
  // pathNotFound. Directory removal differs: a missing last name, or a file in its place, is
  // pathNotFound too. A directory where a file is expected gives accessDenied.
  const Case cases[] = {
      {"open a missing file", [&] { return dos.openFile("patterns\\patt002.wav", 0); }, DosError::fileNotFound},
      {"open in a missing directory", [&] { return dos.openFile("nothing\\patt001.wav", 0); },
       DosError::pathNotFound},
      {"open through a file as a directory", [&] { return dos.openFile("patterns\\patt001.wav\\x", 0); },
       DosError::pathNotFound},
      {"open with access code 3", [&] { return dos.openFile("patterns\\patt001.wav", 3); },
       DosError::invalidAccessCode},
      {"open a directory", [&] { return dos.openFile("patterns", 0); }, DosError::accessDenied},
      {"open on drive C:", [&] { return dos.openFile("C:\\patterns\\patt001.wav", 0); }, DosError::pathNotFound},
      {"open above the root", [&] { return dos.openFile("..\\patt001.wav", 0); }, DosError::pathNotFound},
      {"create in a missing directory", [&] { return dos.createFile("checks\\check008\\11201012.wav"); },
       DosError::pathNotFound},
      {"create over a directory", [&] { return dos.createFile("empty"); }, DosError::accessDenied},
      {"delete a missing file", [&] { return dos.deleteFile("patterns\\patt009.wav"); }, DosError::fileNotFound},
      {"delete in a missing directory", [&] { return dos.deleteFile("nothing\\x"); }, DosError::pathNotFound},
      {"delete a directory", [&] { return dos.deleteFile("empty"); }, DosError::accessDenied},
      {"make an existing directory", [&] { return dos.makeDirectory("patterns"); }, DosError::accessDenied},
      {"make it in another case", [&] { return dos.makeDirectory("PATTERNS"); }, DosError::accessDenied},
      {"make one in a missing directory", [&] { return dos.makeDirectory("nothing\\checks"); },
       DosError::pathNotFound},
      {"remove a missing directory", [&] { return dos.removeDirectory("checks\\check001"); },
       DosError::pathNotFound},
      {"remove a directory with a file", [&] { return dos.removeDirectory("checks\\check007"); },
       DosError::accessDenied},
      {"remove a file as a directory", [&] { return dos.removeDirectory("patterns\\patt001.wav"); },
       DosError::pathNotFound},
      {"remove the current directory", [&] { return dos.removeDirectory("\\"); }, DosError::currentDirectory},
      {"read a handle never opened", [&] { return dos.readFile(7, buffer); }, DosError::invalidHandle},
      {"write a standard device's handle", [&] { return dos.writeFile(1, bytesOf("x")); }, DosError::invalidHandle},
      {"close a handle out of range", [&] { return dos.closeFile(300); }, DosError::invalidHandle},
      {"move a handle never opened", [&] { return dos.movePointer(5, dos_origin::start, 0); },
       DosError::invalidHandle},
  };
  for (const Case& c : cases) {
    const DosResult result = c.operation();
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
  }
  // Nothing was changed by any of them.
  EXPECT_EQ(hostContent("patterns/patt001.wav"), "RIFF");
  EXPECT_TRUE(hostExists("checks/check007/11201012.wav"));
  EXPECT_TRUE(hostExists("empty"));
  EXPECT_EQ(dos.openHandles(), 0);
}

TEST_F(DosFilesFixture, AccessCodesLimitWhatAHandleMayDo) {
  hostFile("data.bin", "abcdef");
  DosFiles dos(root);
  const uint16_t reader = static_cast<uint16_t>(dos.openFile("data.bin", dos_access::read).value);
  // 0x40 lies outside the access code in the low bits and must not make the open fail or widen
  // what the handle may do.
  const uint16_t writer = static_cast<uint16_t>(dos.openFile("data.bin", dos_access::write | 0x40).value);
  std::array<uint8_t, 2> buffer{};
  EXPECT_EQ(dos.writeFile(reader, bytesOf("x")).error, DosError::accessDenied);
  EXPECT_EQ(dos.readFile(writer, buffer).error, DosError::accessDenied);
  // Origins run from 0 to 2; anything else is an invalid function, not a bad handle.
  EXPECT_EQ(dos.movePointer(reader, 3, 0).error, DosError::invalidFunction);
  EXPECT_EQ(dos.writeFile(writer, bytesOf("XY")).value, 2u);
  EXPECT_EQ(readAll(dos, reader), "XYcdef");  // each handle has its own pointer
}

TEST_F(DosFilesFixture, FifteenFilesMayBeOpenAndTheSixteenthGetsError4WithoutHarm) {
  hostFile("keep.txt", "kept");
  DosFiles dos(root);
  std::vector<uint16_t> handles;
  // DOS gives a program twenty handles, and the first five belong to the standard devices, which
  // leaves 5 to 19.
  for (int i = 0; i < 15; ++i) {
    const DosResult opened = dos.createFile("file" + std::to_string(i) + ".txt");
    ASSERT_TRUE(opened.ok) << i;
    handles.push_back(static_cast<uint16_t>(opened.value));
  }
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  EXPECT_EQ(dos.openFile("keep.txt", 0).error, DosError::tooManyOpenFiles);
  // The free handle has to be looked for before the host file is opened, since opening for a
  // create already empties it.
  EXPECT_EQ(dos.createFile("keep.txt").error, DosError::tooManyOpenFiles);
  EXPECT_EQ(hostContent("keep.txt"), "kept");  // the failed create truncated nothing
  EXPECT_TRUE(dos.closeFile(handles[3]).ok);
  EXPECT_EQ(dos.closeFile(handles[3]).error, DosError::invalidHandle);
  // handles[3] is 8, the only gap in the table.
  EXPECT_EQ(dos.openFile("keep.txt", 0).value, handles[3]);  // the lowest free handle again
}

TEST_F(DosFilesFixture, UnderAQuotaWritesFallShortAndReportWhatTheyStored) {
  DosFiles dos(root, 100);
  const uint16_t handle = static_cast<uint16_t>(dos.createFile("big.wav").value);
  const std::string sixty(60, 'a');
  struct Step {
    size_t asked;
    uint32_t written;
  };
  // 60 bytes fit, then 40 of the next 60, which uses up the quota of 100; after that even a single
  // byte is not stored.
  for (const Step step : {Step{60, 60}, Step{60, 40}, Step{60, 0}, Step{1, 0}}) {
    const DosResult result = dos.writeFile(handle, bytesOf(std::string_view(sixty).substr(0, step.asked)));
    EXPECT_TRUE(result.ok);  // a full disk is no error to DOS: the count tells
    EXPECT_EQ(result.value, step.written);
  }
  EXPECT_EQ(dos.bytesWritten(), 100u);
  EXPECT_EQ(hostContent("big.wav").size(), 100u);
  // Truncating still works on a full disk.
  EXPECT_EQ(dos.movePointer(handle, dos_origin::start, 10).value, 10u);
  // A write of no bytes cuts the file at the pointer, here from 100 bytes to 10, and needs no room
  // for it.
  EXPECT_TRUE(dos.writeFile(handle, {}).ok);
  EXPECT_EQ(hostContent("big.wav").size(), 10u);
}

// The log at the end of what a 32-bit file pointer reaches (a sparse host file): the row that does not fit
// falls short as on a full disk, and the pointer never wraps round onto the file's start.
TEST_F(DosFilesFixture, AFileStopsGrowingWhereTheFilePointerEnds) {
  hostFile("listing.lst", "the first table");
  // Sets the length without writing the data, which leaves ten bytes of room up to the largest
  // file.
  ASSERT_EQ(::truncate((root / "listing.lst").c_str(), DosFiles::largestFile - 10), 0);
  DosFiles dos(root);
  const uint16_t handle = static_cast<uint16_t>(dos.openFile("listing.lst", dos_access::write).value);
  EXPECT_EQ(dos.movePointer(handle, dos_origin::end, 0).value, DosFiles::largestFile - 10);
  const DosResult row = dos.writeFile(handle, bytesOf("a coincidence row"));
  EXPECT_TRUE(row.ok);
  // The row has 17 bytes and only the first 10 fit; the pointer is then at the limit and the next
  // write stores nothing.
  EXPECT_EQ(row.value, 10u);
  EXPECT_EQ(dos.writeFile(handle, bytesOf("Finish")).value, 0u);
  EXPECT_TRUE(dos.closeFile(handle).ok);
  EXPECT_EQ(std::filesystem::file_size(root / "listing.lst"), DosFiles::largestFile);
  std::ifstream log(root / "listing.lst", std::ios::binary);
  // The opening text is 15 bytes long; a pointer that wrapped to 0 would have written the rest of
  // the row over it.
  std::string head(15, '\0');
  log.read(head.data(), 15);
  EXPECT_EQ(head, "the first table");
}

TEST_F(DosFilesFixture, ARenameGivesTheFileTheNewNameAndNeverReplacesOne) {
  hostFile("patterns/patt001.tmp", "new");
  hostFile("patterns/patt002.wav", "other");
  DosFiles dos(root);
  // The target exists, so the rename is refused rather than replacing it as a plain POSIX rename
  // would. The source stays in place and is used by the rename that succeeds below.
  EXPECT_EQ(dos.renameFile("patterns\\PATT001.TMP", "patterns\\PATT002.WAV").error, DosError::accessDenied);
  EXPECT_EQ(hostContent("patterns/patt002.wav"), "other");
  EXPECT_EQ(dos.renameFile("patterns\\nothing.tmp", "patterns\\PATT003.WAV").error, DosError::fileNotFound);
  EXPECT_EQ(dos.renameFile("patterns", "elsewhere").error, DosError::accessDenied);
  EXPECT_TRUE(dos.renameFile("patterns\\PATT001.TMP", "patterns\\PATT001.WAV").ok);
  EXPECT_FALSE(hostExists("patterns/patt001.tmp"));
  EXPECT_EQ(hostContent("patterns/PATT001.WAV"), "new");
}

TEST_F(DosFilesFixture, AWriteOfNoBytesSetsTheLengthToThePointer) {
  hostFile("f.bin", "0123456789");
  DosFiles dos(root);
  const uint16_t handle = static_cast<uint16_t>(dos.openFile("f.bin", dos_access::readWrite).value);
  struct Step {
    int32_t position;
    size_t length;
  };
  // The steps share one file: 4 cuts ten bytes to four, 12 lies past the end and grows it to
  // twelve, 0 empties it.
  for (const Step step : {Step{4, 4}, Step{12, 12}, Step{0, 0}}) {
    dos.movePointer(handle, dos_origin::start, step.position);
    EXPECT_EQ(dos.writeFile(handle, {}).value, 0u);
    EXPECT_EQ(hostContent("f.bin").size(), step.length);
  }
  EXPECT_EQ(hostContent("f.bin"), "");
}

TEST_F(DosFilesFixture, MovingThePointerFollowsDosArithmetic) {
  hostFile("f.bin", std::string(37164, 'p'));
  DosFiles dos(root);
  const uint16_t handle = static_cast<uint16_t>(dos.openFile("f.bin", dos_access::read).value);
  struct Step {
    uint8_t origin;
    int32_t offset;
    uint32_t position;
  };
  // A step from the current position starts where the one before left off, so their order matters:
  // 37084 + 28 = 37112, less 112 is 37000. Positions are 32 bits wide, so -1 becomes 0xFFFFFFFF
  // and 2 more gives 1.
  const Step steps[] = {
      {dos_origin::end, 0, 37164},       {dos_origin::start, 37084, 37084}, {dos_origin::current, 28, 37112},
      {dos_origin::current, -112, 37000}, {dos_origin::end, -80, 37084},
      {dos_origin::start, -1, 0xFFFFFFFF},  // before the start: a huge position, DOS raises no error
      {dos_origin::current, 2, 1},          // and the arithmetic wraps
  };
  for (const Step& step : steps) {
    const DosResult moved = dos.movePointer(handle, step.origin, step.offset);
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.value, step.position) << int(step.origin) << " " << step.offset;
  }
  // From 1 back by 2 gives 0xFFFFFFFF again, far past the end of the file.
  dos.movePointer(handle, dos_origin::current, -2);
  EXPECT_EQ(readAll(dos, handle), "");  // nothing to read out there
  dos.movePointer(handle, dos_origin::end, -80);
  // Only 80 bytes are left from 37084 on, fewer than the 256 asked for.
  EXPECT_EQ(readAll(dos, handle).size(), 80u);
}

TEST_F(DosFilesFixture, ATransferMovesAtMostWhatCxCounts) {
  DosFiles dos(root);
  const uint16_t handle = static_cast<uint16_t>(dos.createFile("f.bin").value);
  // 70000 is more than CX, a 16-bit register, can count; the call does not go on with the
  // remaining 4465 bytes but reports 65535.
  const std::vector<uint8_t> data(70000, 7);
  EXPECT_EQ(dos.writeFile(handle, data).value, 65535u);
  dos.movePointer(handle, dos_origin::start, 0);
  std::vector<uint8_t> back(70000);
  EXPECT_EQ(dos.readFile(handle, back).value, 65535u);
}

TEST_F(DosFilesFixture, NamesMatchTheHostsFilesWithoutRegardToCaseAndNewOnesKeepTheProgramsCase) {
  hostFile("patterns/patt001.wav", "lower");
  hostFile("Patterns2/PATT001.WAV", "upper");
  DosFiles dos(root);
  // Both parts of the path match in any case, and a forward slash separates as well as a
  // backslash.
  for (const char* path : {"patterns\\patt001.wav", "PATTERNS\\PATT001.WAV", "Patterns/Patt001.Wav"}) {
    const DosResult opened = dos.openFile(path, 0);
    ASSERT_TRUE(opened.ok) << path;
    EXPECT_EQ(readAll(dos, static_cast<uint16_t>(opened.value)), "lower") << path;
    dos.closeFile(static_cast<uint16_t>(opened.value));
  }
  // A directory whose name merely begins alike must not be mixed up with the first one.
  const DosResult other = dos.openFile("patterns2\\patt001.wav", 0);
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(readAll(dos, static_cast<uint16_t>(other.value)), "upper");
  dos.closeFile(static_cast<uint16_t>(other.value));

  // A create finds the existing file in any case and truncates it rather than making a second one.
  const DosResult recreated = dos.createFile("PATTERNS\\PATT001.WAV");
  ASSERT_TRUE(recreated.ok);
  dos.closeFile(static_cast<uint16_t>(recreated.value));
  EXPECT_EQ(hostNames("patterns"), (std::vector<std::string>{"patt001.wav"}));
  EXPECT_EQ(hostContent("patterns/patt001.wav"), "");

  // New names are spelled as the program spells them.
  dos.closeFile(static_cast<uint16_t>(dos.createFile("patterns\\PATT002.WAV").value));
  EXPECT_TRUE(dos.makeDirectory("checks").ok);
  // The existing part of the path is matched in any case, so this lands in checks, while the new
  // last name keeps its spelling.
  EXPECT_TRUE(dos.makeDirectory("CHECKS\\check007").ok);
  // The expected list is in byte order, in which capitals come before small letters.
  EXPECT_EQ(hostNames("patterns"), (std::vector<std::string>{"PATT002.WAV", "patt001.wav"}));
  EXPECT_TRUE(hostExists("checks/check007"));
  EXPECT_TRUE(dos.deleteFile("Patterns\\patt002.wav").ok);
  EXPECT_TRUE(dos.removeDirectory("checks\\CHECK007").ok);
  EXPECT_EQ(hostNames("patterns"), (std::vector<std::string>{"patt001.wav"}));
  EXPECT_EQ(hostNames("checks"), (std::vector<std::string>{}));
}

TEST_F(DosFilesFixture, TwoHostNamesDifferingInCaseOnlyResolveTheSameWayEveryTime) {
  hostFile("p/Patt001.wav", "first");
  // Needs a host file system that keeps names apart by case; elsewhere this would overwrite the
  // first file.
  hostFile("p/patt001.WAV", "second");
  DosFiles dos(root);
  // No exact spelling: the first in byte order ("P" < "p") is the one.
  const DosResult opened = dos.openFile("p\\PATT001.WAV", 0);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(readAll(dos, static_cast<uint16_t>(opened.value)), "first");
  // An exact spelling wins.
  const DosResult exact = dos.openFile("p\\patt001.WAV", 0);
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(readAll(dos, static_cast<uint16_t>(exact.value)), "second");
}

TEST_F(DosFilesFixture, SymbolicLinksAreFollowedAndADanglingOneIsNoFile) {
  hostFile("store/real.wav", "sound");
  hostDirectory("patterns");
  ASSERT_EQ(::symlink((root / "store/real.wav").c_str(), (root / "patterns/patt001.wav").c_str()), 0);
  // The target is not created, so the link exists while the file does not.
  ASSERT_EQ(::symlink((root / "store/gone.wav").c_str(), (root / "patterns/patt002.wav").c_str()), 0);
  ASSERT_EQ(::symlink((root / "store").c_str(), (root / "linked").c_str()), 0);
  DosFiles dos(root);
  const DosResult linked = dos.openFile("patterns\\patt001.wav", 0);
  ASSERT_TRUE(linked.ok);
  EXPECT_EQ(readAll(dos, static_cast<uint16_t>(linked.value)), "sound");
  EXPECT_EQ(dos.openFile("patterns\\patt002.wav", 0).error, DosError::fileNotFound);
  // Both the linked directory and the file inside it are found in another case.
  const DosResult throughDirectory = dos.openFile("LINKED\\REAL.WAV", 0);
  ASSERT_TRUE(throughDirectory.ok);
  EXPECT_EQ(readAll(dos, static_cast<uint16_t>(throughDirectory.value)), "sound");
  // Deleting a dangling link removes the name.
  EXPECT_TRUE(dos.deleteFile("patterns\\patt002.wav").ok);
  EXPECT_FALSE(hostExists("patterns/patt002.wav"));
}

TEST_F(DosFilesFixture, AReadOnlyFileCanOnlyBeRead) {
  hostFile("patterns/patt001.wav", "sound");
  readOnly("patterns/patt001.wav");
  DosFiles dos(root);
  EXPECT_TRUE(dos.openFile("patterns\\patt001.wav", dos_access::read).ok);
  EXPECT_EQ(dos.openFile("patterns\\patt001.wav", dos_access::write).error, DosError::accessDenied);
  EXPECT_EQ(dos.openFile("patterns\\patt001.wav", dos_access::readWrite).error, DosError::accessDenied);
  EXPECT_EQ(dos.createFile("patterns\\patt001.wav").error, DosError::accessDenied);
  // On a POSIX host, deleting depends on the directory's permissions and not on the file's, so
  // DosFiles has to refuse this itself.
  EXPECT_EQ(dos.deleteFile("patterns\\patt001.wav").error, DosError::accessDenied);
  // The refused create must not have emptied the file.
  EXPECT_EQ(hostContent("patterns/patt001.wav"), "sound");
}

TEST_F(DosFilesFixture, InAWriteProtectedDirectoryNothingIsAddedOrRemovedButFilesMayChange) {
  hostFile("locked/listing.lst", "log");
  hostDirectory("locked/sub");
  // Write protection on a directory covers its list of names; the content of a file in it follows
  // the file's own permission, which is why the log can still grow.
  readOnly("locked");
  DosFiles dos(root);
  EXPECT_EQ(dos.createFile("locked\\new.wav").error, DosError::accessDenied);
  EXPECT_EQ(dos.makeDirectory("locked\\check007").error, DosError::accessDenied);
  EXPECT_EQ(dos.deleteFile("locked\\listing.lst").error, DosError::accessDenied);
  EXPECT_EQ(dos.removeDirectory("locked\\sub").error, DosError::accessDenied);
  EXPECT_EQ(hostNames("locked"), (std::vector<std::string>{"listing.lst", "sub"}));
  const DosResult opened = dos.openFile("locked\\listing.lst", dos_access::write);
  ASSERT_TRUE(opened.ok);
  dos.movePointer(static_cast<uint16_t>(opened.value), dos_origin::end, 0);
  EXPECT_EQ(dos.writeFile(static_cast<uint16_t>(opened.value), bytesOf(" row")).value, 4u);
  EXPECT_EQ(hostContent("locked/listing.lst"), "log row");
}

TEST_F(DosFilesFixture, OpenFilesAreClosedWhenTheProgramEnds) {
  hostFile("a.txt", "a");
  // open gives the lowest free descriptor, so this number, freed again at once, is the one a later
  // open gets if no descriptor was left behind.
  const int lowestFree = ::open((root / "a.txt").c_str(), O_RDONLY);
  ::close(lowestFree);
  {
    // The inner scope ends the object's life with three files still open; its destructor has to
    // close them.
    DosFiles dos(root);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dos.openFile("a.txt", 0).ok);
  }
  // Had any descriptor been kept, the lowest free one would have moved up.
  const int probe = ::open((root / "a.txt").c_str(), O_RDONLY);
  EXPECT_EQ(probe, lowestFree);
  ::close(probe);
}

}  // namespace
}  // namespace platform
