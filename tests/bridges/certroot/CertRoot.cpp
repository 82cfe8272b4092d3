// certroot FILE.der: adds the certificate to the local machine's "Root" store,
// so that the prefix trusts a server of the tests that shows it.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: certroot FILE.der\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<BYTE> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
  if (!store || der.empty()) {
    std::fprintf(stderr, "certroot: no store or no certificate (%lu)\n", GetLastError());
    return 1;
  }
  BOOL ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), DWORD(der.size()),
                                             CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  if (!ok) std::fprintf(stderr, "certroot: not added (%lu)\n", GetLastError());
  CertCloseStore(store, 0);
  return ok ? 0 : 1;
}
