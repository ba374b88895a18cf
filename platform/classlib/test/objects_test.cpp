// Strings, collections, the command-line parser, run-time classes and worker
// threads: the parts of the library that need no window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "platform/classlib/classlib.h"
#include "platform/classlib/test/modules/shared_thing.h"

namespace {

// Runs the library on small inputs and compares the outcome with literal expected values, with no
// message loop. The string and command-line tests walk a table: a case supplies its input, the
// library works on it, and a failure names the case. The container tests carry one object through
// a chain of edits, so a later check depends on the steps before it. The thread tests hand a
// WorkerData on the test's stack to Worker, and wait for the thread or its event before the
// results are read or the struct goes away.
TEST(CStringTest, OperationsGiveTheExpectedText) {
  struct Case {
    const char* what;
    std::function<CString()> make;
    const char* expected;
  };
  // A lambda builds its string when the loop reaches it, so the cases share no state. Left(10) on
  // three characters and Mid(5) past the end are clipped, giving "abc" and "". The
  // AfxFormatStrings case uses its arguments out of order, and its last percent sign has no digit
  // after it, so it stays in the text.
  const Case cases[] = {
      {"concatenation", [] { return CString("ab") + "cd" + CString('e', 2); }, "abcdee"},
      {"append to itself", [] { CString s("xy"); s += s; return s; }, "xyxy"},
      {"left beyond the end", [] { return CString("abc").Left(10); }, "abc"},
      {"mid from the middle", [] { return CString("abcdef").Mid(2, 3); }, "cde"},
      {"mid past the end", [] { return CString("abc").Mid(5); }, ""},
      {"right", [] { return CString("abcdef").Right(2); }, "ef"},
      {"lower case", [] { CString s("MiXeD 12"); s.MakeLower(); return s; }, "mixed 12"},
      {"trim both ends", [] { CString s(" \t a b \r\n"); s.TrimLeft(); s.TrimRight(); return s; }, "a b"},
      {"trim all blanks", [] { CString s("   "); s.TrimRight(); return s; }, ""},
      {"format", [] { CString s; s.Format("%d-%s-%04X", -3, "x", 0xBEEFu); return s; }, "-3-x-BEEF"},
      {"format longer than any first guess",
       [] { CString s; s.Format("%s%s", std::string(300, 'a').c_str(), "b"); return s.Right(2); }, "ab"},
      {"buffer released at its NUL", [] { CString s; lstrcpyA(s.GetBuffer(10), "hi"); s.ReleaseBuffer(); return s; }, "hi"},
      {"buffer released at a length", [] { CString s("abcdef"); s.GetBuffer(0); s.ReleaseBuffer(3); return s; }, "abc"},
      {"replace", [] { CString s("a.b.c"); s.Replace(".", "::"); return s; }, "a::b::c"},
      {"empty", [] { CString s("abc"); s.Empty(); return s; }, ""},
      {"%1 and %2", [] { CString s; LPCSTR args[] = {"one", "two"}; AfxFormatStrings(s, "%2 then %1%", args, 2); return s; },
       "two then one%"},
  };
  for (const auto& c : cases) {
    CString got = c.make();
    EXPECT_STREQ((LPCSTR)got, c.expected) << c.what;
    // The text comparison stops at the NUL, so the stored length is checked as well. After
    // ReleaseBuffer(3) on "abcdef" both must say 3.
    EXPECT_EQ(got.GetLength(), (int)strlen(c.expected)) << c.what;
  }
}

TEST(CStringTest, ComparesAndSearches) {
  CString s("Hello World");
  EXPECT_EQ(s.Compare("Hello World"), 0);
  // The strings part at index 6, where 'W' (0x57) sorts before 'x' (0x78), so the result is
  // negative.
  EXPECT_LT(s.Compare("Hello x"), 0);
  EXPECT_EQ(s.CompareNoCase("hello world"), 0);
  EXPECT_GT(s.CompareNoCase("HELLO"), 0);
  EXPECT_EQ(s.Find('o'), 4);
  EXPECT_EQ(s.Find("World"), 6);
  // The search starts at index 5, past the 'o' at 4, so it finds the one at 7. The result counts
  // from the start of the string, not from the starting index.
  EXPECT_EQ(s.Find("o", 5), 7);
  EXPECT_EQ(s.Find("absent"), -1);
  EXPECT_EQ(s.ReverseFind('o'), 7);
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_TRUE(CString("a") == "a");
}

TEST(CollectionsTest, ArraysListsAndMapsKeepTheirItems) {
  CStringArray names;
  names.Add("b");
  names.InsertAt(0, "a");
  // Index 3 lies beyond the two items, so the array grows to four and index 2 is filled with an
  // empty string. RemoveAt(1, 2) below then drops "b" and that empty item, which leaves "a" and
  // "d".
  names.SetAtGrow(3, "d");
  ASSERT_EQ(names.GetSize(), 4);
  EXPECT_STREQ(names[0], "a");
  EXPECT_TRUE(names[2].IsEmpty());
  names.RemoveAt(1, 2);
  EXPECT_EQ(names.GetSize(), 2);
  EXPECT_STREQ(names[1], "d");

  CList<int, int> list;
  list.AddTail(2);
  list.AddHead(1);
  list.InsertAfter(list.Find(2), 3);
  std::vector<int> seen;
  // GetNext returns the item at p and moves p on. After the tail p becomes null, which ends the
  // loop.
  for (POSITION p = list.GetHeadPosition(); p;) seen.push_back(list.GetNext(p));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  list.RemoveAt(list.FindIndex(1));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetTail(), 3);

  CMap<int, int, CString, LPCSTR> map;
  map.InitHashTable(7);
  // Forty keys in seven buckets must collide, so lookup, removal and the walk all have to cope
  // with several keys in one bucket. The value is i % 5 letters long: key 13 gets "xxx".
  for (int i = 0; i < 40; ++i) map[i] = CString('x', i % 5);
  EXPECT_EQ(map.GetCount(), 40);
  EXPECT_EQ(map.GetHashTableSize(), 7u);
  CString value;
  ASSERT_TRUE(map.Lookup(13, value));
  EXPECT_STREQ(value, "xxx");
  EXPECT_TRUE(map.RemoveKey(13));
  EXPECT_FALSE(map.Lookup(13, value));
  int walked = 0;
  for (POSITION p = map.GetStartPosition(); p;) {
    int key;
    map.GetNextAssoc(p, key, value);
    ++walked;
  }
  EXPECT_EQ(walked, 39);
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);

  CMapStringToString words;
  words.SetAt("key", "value");
  ASSERT_TRUE(words.Lookup("key", value));
  EXPECT_STREQ(value, "value");
}

// Records each call of the per-argument parse step.
class CRecordingInfo : public CCommandLineInfo {
 public:
  void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override {
    // The suffixes put all three arguments into one comparable string. A lone "/" arrives as empty
    // text with the flag set, "|flag|last", and "--double" loses just one dash, giving
    // "-double|flag|last".
    calls.push_back(std::string(pszParam) + (bFlag ? "|flag" : "") + (bLast ? "|last" : ""));
  }
  std::vector<std::string> calls;
};

TEST(CommandLineTest, EachArgumentAfterTheProgramNameIsParsedOnce) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"prog.exe"}, {}},
      {{"prog.exe", "file.txt"}, {"file.txt|last"}},
      {{"prog.exe", "/EXTPAGE", "-x", "plain", "/"}, {"EXTPAGE|flag", "x|flag", "plain", "|flag|last"}},
      {{"prog.exe", "with blank", "--double"}, {"with blank", "-double|flag|last"}},
  };
  for (const auto& c : cases) {
    CRecordingInfo info;
    AfxParseCommandLine(info, (int)c.argv.size(), const_cast<char* const*>(c.argv.data()));
    EXPECT_EQ(info.calls, c.expected) << c.argv.size() << " arguments";
  }
  CCommandLineInfo base;
  const char* argv[] = {"prog.exe", "/flag", "first", "second"};
  AfxParseCommandLine(base, 4, const_cast<char* const*>(argv));
  // The first argument that is not a flag becomes the file name, and "second" does not replace it.
  EXPECT_STREQ(base.m_strFileName, "first");
}

TEST(RuntimeClassTest, KindsCreationAndSchema) {
  // The object comes from the heap and belongs to the caller, hence the delete below.
  CObject* made = RUNTIME_CLASS(CSharedThing)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSharedThing)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(COtherThing)));
  EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CSharedThing");
  delete made;
  // Classes that are only dynamic cannot be made from their record.
  EXPECT_EQ(RUNTIME_CLASS(CButton)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CButton)->m_wSchema, 0xFFFFu);
}

class CSerialThing : public CObject {
  DECLARE_SERIAL(CSerialThing)
};
IMPLEMENT_SERIAL(CSerialThing, CObject, 3)

TEST(RuntimeClassTest, SerialClassesKeepTheirSchemaNumber) {
  EXPECT_EQ(RUNTIME_CLASS(CSerialThing)->m_wSchema, 3u);
  CObject* made = RUNTIME_CLASS(CSerialThing)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSerialThing)));
  delete made;
}

struct WorkerData {
  HANDLE done;
  int priority = 0;
  int value = 0;
};

// Fills in the results before it signals the event, so whoever waits on the event sees them
// complete. After SetEvent it no longer touches the struct, which may then go out of scope. The
// return value becomes the thread's exit code.
UINT Worker(LPVOID param) {
  auto* data = static_cast<WorkerData*>(param);
  data->priority = GetThreadPriority(GetCurrentThread());
  data->value = 42;
  SetEvent(data->done);
  return 7;
}

TEST(ThreadTest, WorkerRunsWithItsPriorityAndEnds) {
  WorkerData data;
  data.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CWinThread* thread = AfxBeginThread(&Worker, &data, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(thread->m_hThread, nullptr);
  // Must be set while the thread is still suspended. Otherwise a quick worker could delete the
  // object before the test has waited on m_hThread and read the exit code. The test therefore
  // deletes the object itself.
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, Patient(10000)), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(data.value, 42);
  EXPECT_EQ(data.priority, THREAD_PRIORITY_BELOW_NORMAL);
  delete thread;

  // An auto-deleting worker cleans up after itself.
  WorkerData second;
  second.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(AfxBeginThread(&Worker, &second), nullptr);
  // Waits on the event and not on the thread's handle, because the thread object may be deleted at
  // any moment once it runs. The wait also keeps second alive until the worker has finished with
  // it.
  EXPECT_EQ(WaitForSingleObject(second.done, Patient(10000)), WAIT_OBJECT_0);
  CloseHandle(data.done);
  CloseHandle(second.done);
}

}  // namespace
