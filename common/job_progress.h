// The band progress block the graphics driver publishes while it renders a
// job ("Global\CV_VJ_Share", "CV_VJ_Share" before Windows 2000) and the
// status library reads. No lock guards it: fields may come from different
// moments of a page. Whoever loads first creates it, readable and writable
// by every authenticated user and by the local system account.
#pragma once

#include <windows.h>

struct JobProgressBlock {
  DWORD dwPageCount;
  DWORD dwCurrentPage;
  DWORD dwBandCount;
  DWORD dwCurrentBand;
  DWORD dwEndDoc;
  DWORD dwResetRequest;
};
static_assert(sizeof(JobProgressBlock) == 24);

inline constexpr char kJobProgressName[] = "Global\\CV_VJ_Share";
inline constexpr char kJobProgressNameNT4[] = "CV_VJ_Share";

// Security attributes (inheritable handle) whose DACL gives read and write
// access to authenticated users and the local system account; the
// attributes point into this object, so keep it alive while they are used.
class JobProgressSecurity {
 public:
  JobProgressSecurity() {
    static const SID authenticatedUsers = {SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {SECURITY_AUTHENTICATED_USER_RID}};
    static const SID localSystem = {SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {SECURITY_LOCAL_SYSTEM_RID}};
    PACL dacl = reinterpret_cast<PACL>(acl_);
    if (InitializeAcl(dacl, sizeof acl_, ACL_REVISION) &&
        AddAccessAllowedAce(dacl, ACL_REVISION, GENERIC_READ | GENERIC_WRITE, const_cast<SID*>(&authenticatedUsers)) &&
        AddAccessAllowedAce(dacl, ACL_REVISION, GENERIC_READ | GENERIC_WRITE, const_cast<SID*>(&localSystem)) &&
        InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&descriptor_, TRUE, dacl, FALSE))
      attributes_.lpSecurityDescriptor = &descriptor_;
  }
  JobProgressSecurity(const JobProgressSecurity&) = delete;
  JobProgressSecurity& operator=(const JobProgressSecurity&) = delete;
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  DWORD acl_[32];
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_ = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
};
