// The built-in lists of second-level labels.
#include <span>

#include "portable/net/kel-site-key.h"

namespace {

using Labels = std::span<const wchar_t* const>;

// clang-format off
constexpr const wchar_t* kCom[] = {
    L"eu", L"au", L"br", L"cn", L"de", L"gb", L"hu", L"no", L"ru", L"sa", L"se", L"uk", L"us", L"uy", L"za",
    L"users.tarnwick"};
// Each list holds labels without the domain they belong under: "uk" here stands for "uk.net". The
// rows of g_tldSecondLevelLists make that link, and a list without a row would never reach the
// table.
constexpr const wchar_t* kNet[] = {L"gb", L"se", L"uk", L"tarnwick"};
constexpr const wchar_t* kOrg[] = {L"eu"};
constexpr const wchar_t* kInt[] = {L"eu"};
constexpr const wchar_t* kUk[] = {L"ltd", L"me", L"plc"};
constexpr const wchar_t* kCa[] = {
    L"gc", L"ab", L"bc", L"mb", L"nb", L"nf", L"nl", L"ns", L"nt", L"nu", L"on", L"pe", L"qc", L"sk", L"yk"};
constexpr const wchar_t* kFr[] = {L"tm", L"asso", L"nom", L"prd", L"presse"};
constexpr const wchar_t* kSe[] = {L"tm", L"pp", L"parti", L"press"};
constexpr const wchar_t* kJp[] = {L"ad", L"ed", L"gr", L"lg"};
constexpr const wchar_t* kTw[] = {L"idv", L"game", L"ebiz", L"club"};
// The lists stay apart by domain, so "pe" can stand both here and in kCa.
constexpr const wchar_t* kKr[] = {
    L"pe", L"re", L"hs", L"ms", L"es", L"sc", L"kg", L"seoul", L"busan", L"daegu", L"incheon", L"gwangju", L"daejeon",
    L"ulsan", L"gyeonggi", L"gangwon", L"chungbuk", L"chungnam", L"jeonbuk", L"jeonnam", L"gyeongbuk", L"gyeongnam",
    L"jeju"};
// Every entry is a whole key: "mari" and "mari-el" are two separate labels, and neither covers the
// other.
constexpr const wchar_t* kRu[] = {
    L"sp", L"pp", L"nsc", L"mhost", L"caravan", L"narod", L"spb", L"msk", L"adygeya", L"bashkiria", L"ulan-ude",
    L"buryatia", L"dagestan", L"nalchik", L"kalmykia", L"kchr", L"karelia", L"ptz", L"komi", L"mari-el",
    L"joshkar-ola", L"mari", L"mordovia", L"yakutia", L"vladikavkaz", L"kazan", L"tatarstan", L"tuva", L"udmurtia",
    L"izhevsk", L"udm", L"khakassia", L"grozny", L"chuvashia", L"altai", L"kuban", L"krasnoyarsk", L"marine",
    L"vladivostok", L"stavropol", L"stv", L"khabarovsk", L"khv", L"amur", L"arkhangelsk", L"astrakhan", L"belgorod",
    L"bryansk", L"vladimir", L"volgograd", L"tsaritsyn", L"vologda", L"voronezh", L"vrn", L"cbg", L"ivanovo",
    L"irkutsk", L"koenig", L"kaluga", L"kamchatka", L"kemerovo", L"kirov", L"vyatka", L"kostroma", L"kurgan",
    L"kursk", L"lipetsk", L"magadan", L"mosreg", L"murmansk", L"nnov", L"nov", L"nsk", L"novosibirsk", L"omsk",
    L"orenburg", L"oryol", L"penza", L"perm", L"pskov", L"rnd", L"ryazan", L"samara", L"saratov", L"sakhalin",
    L"yuzhno-sakhalinsk", L"yekaterinburg", L"e-burg", L"smolensk", L"tambov", L"tver", L"tomsk", L"tsk", L"tom",
    L"tula", L"tyumen", L"simbirsk", L"chelyabinsk", L"chel", L"chita", L"yaroslavl", L"bir", L"jar", L"palana",
    L"dudinka", L"surgut", L"chukotka", L"yamal", L"amursk", L"baikal", L"cmw", L"fareast", L"jamal", L"kms",
    L"k-uralsk", L"kustanai", L"kuzbass", L"magnitka", L"mytis", L"nakhodka", L"nkz", L"norilsk", L"snz", L"oskol",
    L"pyatigorsk", L"rubtsovsk", L"syzran", L"tagil", L"vdonsk", L"zgrad"};
constexpr const wchar_t* kIn[] = {L"firm", L"gen", L"ind", L"res", L"ernet"};
// clang-format on

constexpr struct {
    // The key in m_domains, without a dot. A second row for the same domain would add its labels
    // to those of the first.
    const wchar_t* domain;
    // A view of one of the arrays above, which last as long as the program. It carries its own
    // length, so kOrg with one entry and kRu with many fit the same row type.
    Labels labels;
} g_tldSecondLevelLists[] = {
    {L"com", kCom}, {L"net", kNet}, {L"org", kOrg}, {L"int", kInt}, {L"uk", kUk}, {L"ca", kCa}, {L"fr", kFr},
    {L"se", kSe},   {L"jp", kJp},   {L"tw", kTw},   {L"kr", kKr},   {L"ru", kRu}, {L"in", kIn},
};

// The map serves as a set: the label is the key, and the 0 carries no information. A label listed
// twice ends up as one entry.
void AddSecondLevelLabels(CKelMap<CKelString, int>& set, Labels labels) {
    for (const wchar_t* label : labels)
        set.SetAt(label, 0);
}

}  // namespace

// Each row fills the inner map of its domain: the one for "uk" puts "ltd", "me" and "plc" into
// m_domains["uk"]. Nothing is cleared first, so entries that are already there stay.
void CTldTable::Fill() {
    for (const auto& row : g_tldSecondLevelLists)
        AddSecondLevelLabels(m_domains[row.domain], row.labels);
}
