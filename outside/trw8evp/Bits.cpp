// Background transfer jobs through the Windows background transfer service:
// jobs go on after the program ends and are found again by their name.
#include <windows.h>
#include <bits.h>
#include <cstdio>
#include "outside/trw8evp/EnvInternal.h"

namespace {
// Wraps the Windows background transfer service in plain functions that know a job by its display
// name. No job pointer is kept between calls: each entry starts COM for itself, looks the job up
// again through FindJob, does one thing and releases everything on return. Answers are 0 for
// success or the failing HRESULT as an int. A job is made by envBITSAddJob, started and finished
// through envBITSSetJobState, and watched with the status, files and error entries.
constexpr int kNotFound = (int)0x80200010;  // BG_E_NOT_FOUND

// Owns one COM reference and releases it at the end of the scope. The address operator hands out
// the raw slot without releasing what it holds, so use it only while p is null. Copying one would
// release the same reference twice.
template <class T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() { return p; }
};

// COM for the call; undone afterwards only when this call started it.
struct ComScope {
  HRESULT hr;
  ComScope() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    // S_FALSE, COM already started on this thread, is a success too and needs its own
    // CoUninitialize. A thread already in another threading mode gives a failure, which must not
    // be balanced.
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

HRESULT Manager(IBackgroundCopyManager** manager) {
  return CoCreateInstance(__uuidof(BackgroundCopyManager), nullptr, CLSCTX_LOCAL_SERVER,
                          __uuidof(IBackgroundCopyManager), (void**)manager);
}

// Walks the jobs of the current user and takes the first whose display name equals the wanted one,
// case included. On success the caller owns the reference in *out; otherwise *out is null.
HRESULT FindJob(const char* name, IBackgroundCopyJob** out) {
  *out = nullptr;
  Com<IBackgroundCopyManager> manager;
  Com<IEnumBackgroundCopyJobs> jobs;
  HRESULT hr = Manager(&manager);
  if (FAILED(hr) || FAILED(hr = manager->EnumJobs(0, &jobs))) return hr;
  std::wstring wanted = evp::Widen(name);
  IBackgroundCopyJob* job = nullptr;
  while (jobs->Next(1, &job, nullptr) == S_OK) {
    LPWSTR display = nullptr;
    // If the name cannot be read, display stays null and the comparison is skipped; freeing null
    // is harmless.
    bool same = SUCCEEDED(job->GetDisplayName(&display)) && wanted == display;
    CoTaskMemFree(display);
    // The match keeps its reference, which passes to the caller; the other jobs are released
    // below.
    if (same) {
      *out = job;
      return S_OK;
    }
    job->Release();
  }
  return kNotFound;
}

// Takes over a string allocated by COM: the text is converted and the original freed, so the
// pointer is dead afterwards.
std::string Take(LPWSTR text) {
  std::string s = evp::Narrow(text);
  CoTaskMemFree(text);
  return s;
}
}  // namespace

namespace evp {
// Nothing to undo, as the entries hold no COM objects between calls and the jobs live in the
// service.
void BitsShutdown() {}
}  // namespace evp

// The new job is suspended until envBITSSetJobState resumes it. The name is not checked for
// duplicates, and with two jobs of one name the later calls reach whichever FindJob meets first.
TRW8EVP_API int TRW8EVP_CALL envBITSAddJob(const char* job, int count, const EnvJobFilePair* pairs) {
  return evp::Guarded<int>((int)E_UNEXPECTED, [&]() -> int {
    if (!job || !*job || count <= 0 || !pairs) return (int)E_INVALIDARG;
    // Declared before the Com pointers so that it is destroyed after them: the interfaces must be
    // released while COM is still running.
    ComScope com;
    Com<IBackgroundCopyManager> manager;
    Com<IBackgroundCopyJob> j;
    GUID id;
    HRESULT hr = Manager(&manager);
    if (SUCCEEDED(hr)) hr = manager->CreateJob(evp::Widen(job).c_str(), BG_JOB_TYPE_DOWNLOAD, &id, &j);
    // The first file that is refused ends the loop, and its error becomes the answer.
    for (int i = 0; SUCCEEDED(hr) && i < count; ++i)
      hr = j->AddFile(evp::Widen(pairs[i].remote).c_str(), evp::Widen(pairs[i].local).c_str());
    if (FAILED(hr) && j.p) j->Cancel();  // no half-made job is left behind
    return SUCCEEDED(hr) ? 0 : (int)hr;
  });
}

TRW8EVP_API int TRW8EVP_CALL envBITSSetJobState(const char* job, int state) {
  return evp::Guarded<int>((int)E_UNEXPECTED, [&]() -> int {
    ComScope com;
    Com<IBackgroundCopyJob> j;
    HRESULT hr = FindJob(job, &j.p);
    if (FAILED(hr)) return (int)hr;
    switch (state) {
      case kJobSuspend: hr = j->Suspend(); break;
      case kJobResume: hr = j->Resume(); break;
      case kJobCancel: hr = j->Cancel(); break;
      // The service keeps downloaded files under temporary names until Complete, so a finished
      // transfer still needs this step.
      case kJobComplete: hr = j->Complete(); break;
      // The job is looked up first, so a missing job is reported before an unknown state.
      default: hr = E_INVALIDARG;
    }
    return SUCCEEDED(hr) ? 0 : (int)hr;
  });
}

TRW8EVP_API int TRW8EVP_CALL envBITSGetJobStatus(const char* job, int32_t* state, double* bytesTotal,
                                                 double* bytesDone, int32_t* filesTotal,
                                                 int32_t* filesDone) {
  return evp::Guarded<int>((int)E_UNEXPECTED, [&]() -> int {
    ComScope com;
    Com<IBackgroundCopyJob> j;
    HRESULT hr = FindJob(job, &j.p);
    BG_JOB_STATE s;
    BG_JOB_PROGRESS p;
    if (SUCCEEDED(hr)) hr = j->GetState(&s);
    if (SUCCEEDED(hr)) hr = j->GetProgress(&p);
    // Both queries must succeed before anything is written, so on failure the caller's variables
    // keep their values. Each output pointer may be null.
    if (FAILED(hr)) return (int)hr;
    if (state) *state = (int32_t)s;
    // An unknown total is -1.
    if (bytesTotal) *bytesTotal = p.BytesTotal == BG_SIZE_UNKNOWN ? -1.0 : (double)p.BytesTotal;
    if (bytesDone) *bytesDone = (double)p.BytesTransferred;
    if (filesTotal) *filesTotal = (int32_t)p.FilesTotal;
    if (filesDone) *filesDone = (int32_t)p.FilesTransferred;
    return 0;
  });
}

// With pairs null, only the number of files is answered. Otherwise *count is the room in the array
// on entry and the number of filled pairs on return: room 3 for a job of 5 files fills 3 and
// answers 3.
TRW8EVP_API int TRW8EVP_CALL envBITSGetJobFiles(const char* job, int32_t* count, EnvJobFilePair* pairs) {
  return evp::Guarded<int>((int)E_UNEXPECTED, [&]() -> int {
    if (!count) return (int)E_INVALIDARG;
    ComScope com;
    Com<IBackgroundCopyJob> j;
    Com<IEnumBackgroundCopyFiles> files;
    HRESULT hr = FindJob(job, &j.p);
    if (SUCCEEDED(hr)) hr = j->EnumFiles(&files);
    if (FAILED(hr)) return (int)hr;
    int32_t room = pairs ? *count : 0, n = 0;
    IBackgroundCopyFile* file = nullptr;
    while (files->Next(1, &file, nullptr) == S_OK) {
      // Files beyond the room are still counted and released, just not copied out.
      if (n < room) {
        LPWSTR remote = nullptr, local = nullptr;
        file->GetRemoteName(&remote);
        file->GetLocalName(&local);
        evp::PutText(pairs[n].remote, Take(remote));
        evp::PutText(pairs[n].local, Take(local));
      }
      file->Release();
      ++n;
    }
    *count = pairs ? std::min(n, room) : n;
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envBITSGetJobError(const char* job, char* code, char* context,
                                                char* description, char* file) {
  return evp::Guarded<int>((int)E_UNEXPECTED, [&]() -> int {
    ComScope com;
    Com<IBackgroundCopyJob> j;
    Com<IBackgroundCopyError> error;
    HRESULT hr = FindJob(job, &j.p);
    // This fails when the job has no error to report, and that code is returned with the texts
    // untouched.
    if (SUCCEEDED(hr)) hr = j->GetError(&error);
    if (FAILED(hr)) return (int)hr;
    BG_ERROR_CONTEXT where;
    HRESULT what;
    if (FAILED(hr = error->GetError(&where, &what))) return (int)hr;
    // "0x", eight digits and the terminator take 11 characters.
    char num[16];
    std::snprintf(num, sizeof num, "0x%08lX", (unsigned long)what);
    evp::PutText(code, num);
    LPWSTR text = nullptr;
    const LANGID lang = LANGIDFROMLCID(GetThreadLocale());
    evp::PutText(context, SUCCEEDED(error->GetErrorContextDescription(lang, &text)) ? Take(text) : "");
    evp::PutText(description, SUCCEEDED(error->GetErrorDescription(lang, &text)) ? Take(text) : "");
    Com<IBackgroundCopyFile> f;
    LPWSTR remote = nullptr;
    // An error that concerns no particular file gives an empty name; f is used only once GetFile
    // has succeeded.
    evp::PutText(file, SUCCEEDED(error->GetFile(&f)) && SUCCEEDED(f->GetRemoteName(&remote)) ? Take(remote) : "");
    return 0;
  });
}
