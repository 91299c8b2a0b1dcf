// Site keys: the short name of the site that a URL belongs to. Files are named by them, so they must not change.
#pragma once

#include "portable/collections/kel-map.h"
#include "portable/net/kel-url-parts.h"
#include "portable/text/kel-string.h"

struct SiteKeyOptions {
    bool withSuffix = false;  // "name.co.uk" in place of "name"
    bool withScheme = false;  // only with the suffix: "http://name.co.uk"
    bool capitalise = false;
    bool keepProgramCase = false;  // of "exe://" entries
};

// The second-level labels under which names are registered, by top-level domain.
class CTldTable {
public:
    // Fills the table on first use. Any thread may call it.
    CKelString GetSiteKey(const CKelString& url, CUrlParts& parts, const SiteKeyOptions& options);
    // See SiteKeyHasOwnLabel.
    bool HasOwnLabel(const CKelString& key, const CKelString& host);

private:
    void Fill();
    void FillOnce();
    // How many of the labels at the end of `host` are the public suffix.
    int CountSuffixLabels(const CKelString& host) const;
    // Without a first label that begins with "www" or "cgi", where a label of the site's own is left.
    CKelString WithoutServerLabel(const CKelString& host) const;
    bool IsListed(const CKelString& domain, const CKelString& labels) const;

    CKelMap<CKelString, CKelMap<CKelString, int>> m_domains;
};

extern CTldTable g_tldTable;

// These set `key` and return it. It may be empty, and it may hold any character, a path separator too.
CKelString& GetSiteKey(CKelString& key, const CKelString& url, const SiteKeyOptions& options);
CKelString& GetSiteKeyEx(CKelString& key, const CKelString& url, CUrlParts& parts, const SiteKeyOptions& options);
// Whether `key`, the site key with its suffix of the web host `host`, holds a label of the host's own beside the host's
// public suffix. Other sites may share a key that does not: "co.uk" has ".co.uk".
bool SiteKeyHasOwnLabel(const CKelString& key, const CKelString& host);
