// The main road corridors of Turkey: designation, class and the towns they pass, in order.
// A stop is a town name as GeoNames writes it, "Name@Province" where a name occurs in several
// provinces, or [lon, lat] for a point without a town (a bridge head, a junction).
// Classes: 8 motorway, 1 main state road, 2 state road, 15 ferry. `detour` (optional) replaces the
// class's factor of road length over drawn length where the road winds more than its class does.
'use strict';

const BOSPHORUS_1_WEST = [29.0335, 41.0475];
const BOSPHORUS_1_EAST = [29.0445, 41.0455];
const BOSPHORUS_2_WEST = [29.0565, 41.0905];
const BOSPHORUS_2_EAST = [29.0675, 41.0920];
// Crossings of the Euphrates' reservoirs and of the river (gaps in make_sources.js' barriers).
const KOMURHAN_BRIDGE = [38.775, 38.510];
const ATATURK_DAM = [38.318, 37.483];
const BIRECIK_BRIDGE = [37.955, 37.028];
const KAHTA_PIER = [38.775, 37.800];
const SIVEREK_PIER = [38.830, 37.765];
// The Tigris bridge below Diyarbakır (the one at Cizre is at the town).
const DIYARBAKIR_BRIDGE = [40.235, 37.895];
const PERTEK_PIER_SOUTH = [39.295, 38.800];
const PERTEK_PIER_NORTH = [39.315, 38.845];
// Pülümür, a village on the road from Tunceli to Erzincan.
const PULUMUR = [39.900, 39.490];

module.exports = [
  // Motorways as they were about 1992, and how sure that is:
  // - O-1, Istanbul's inner ring over the Bosphorus Bridge, 1973, and O-2, the outer ring over the
  //   Fatih Sultan Mehmet Bridge, 1988: sure.
  // - The TEM from Kınalı by Istanbul to Sakarya and Düzce, and from Gerede to Ankara: built from
  //   1984 and largely open by 1992, but not over the Bolu mountain (its tunnel opened in 2007).
  //   Fairly sure of the whole; the year of each stretch is not known here.
  // - The O-3 west of Kınalı to Edirne was built in stages until 1997; which of them were open by
  //   1992 is not known here, so the D100 alone serves Thrace.
  // - İzmir-Çeşme: its first stretch, Balçova-Urla, opened in July 1992, the rest by 1996 (sure);
  //   only that stretch is here, the D300 goes on to Çeşme.
  // Later, and so left out (sure, but for the first): Tarsus-Pozantı and Mersin-Tarsus-Adana (built
  // into the 1990s), Adana-Gaziantep with Toprakkale-İskenderun (1993-96), Gaziantep-Şanlıurfa
  // (2006), İzmir-Aydın (1996), Pozantı-Ankara (2020) and Gebze-Bursa-İzmir with the Izmit Bay
  // bridge (2016-19). Their traffic took the state roads below: the D750 and D400 through the
  // Cilician Gates and the Çukurova, the D565 from Bursa and Bandırma to İzmir, the D550 to Aydın.
  { name: 'O-3(TEM)', cls: 8, stops: ['Silivri', 'Büyükçekmece', 'Esenyurt', 'Mahmutbey'] },
  { name: 'O-2(TEM)', cls: 8, stops: ['Mahmutbey', 'Kemerburgaz', BOSPHORUS_2_WEST, BOSPHORUS_2_EAST, 'Çekmeköy', 'Samandıra', 'Sultanbeyli'] },
  { name: 'O-1', cls: 8, stops: ['Zeytinburnu', 'Şişli', BOSPHORUS_1_WEST, BOSPHORUS_1_EAST, 'Ümraniye@Istanbul', 'Ataşehir'] },
  // Between the TEM's two pieces traffic takes the D100 over the Bolu mountain.
  { name: 'O-4(TEM)', cls: 8, stops: ['Sultanbeyli', 'Gebze', 'Körfez', 'İzmit', 'Sapanca', 'Akyazı', 'Düzce'] },
  { name: 'O-4(TEM)', cls: 8, detour: 1.12, stops: ['Gerede', 'Kızılcahamam', 'Ankara'] },
  { name: 'O-32', cls: 8, stops: ['İzmir', 'Urla'] },

  // Main state roads with their European route numbers
  { name: 'E80;D100', cls: 1, stops: ['Edirne', 'Havsa', 'Babaeski', 'Lüleburgaz', 'Çorlu', 'Silivri', 'Büyükçekmece', 'Beylikdüzü', 'Zeytinburnu', 'Istanbul'] },
  { name: 'E80;D100', cls: 1, stops: ['Istanbul', 'Şişli', BOSPHORUS_1_WEST, BOSPHORUS_1_EAST, 'Üsküdar', 'Ataşehir', 'Maltepe', 'Pendik', 'Gebze', 'Körfez', 'Derince', 'İzmit', 'Sapanca', 'Adapazarı', 'Hendek', 'Düzce', 'Kaynaşlı', 'Bolu', 'Gerede'] },
  { name: 'E80;D100', cls: 1, stops: ['Gerede', 'Çerkeş', 'Ilgaz', 'Tosya', 'Osmancık', 'Merzifon', 'Amasya', 'Taşova', 'Erbaa', 'Niksar', 'Reşadiye@Tokat', 'Koyulhisar', 'Suşehri', 'Refahiye', 'Erzincan', 'Tercan', 'Aşkale', 'Erzurum', 'Pasinler', 'Horasan', 'Eleşkirt', 'Ağrı', 'Doğubayazıt'] },
  // East of Tekirdağ the road runs inland past Sultanköy and leaves Marmara Ereğlisi, on its cape,
  // a few kilometres to the south.
  { name: 'E84;D110', cls: 1, stops: ['İpsala', 'Keşan', 'Malkara', 'Tekirdağ', 'Sultanköy', 'Silivri'] },
  { name: 'E87;D550', cls: 1, stops: ['Çanakkale', 'Ezine', 'Ayvacık@Çanakkale', 'Küçükkuyu', 'Edremit@Balıkesir', 'Burhaniye', 'Ayvalık', 'Dikili', 'Bergama', 'Aliağa', 'Menemen', 'İzmir'] },
  { name: 'E87;D550', cls: 1, stops: ['İzmir', 'Torbalı', 'Selçuk', 'Söke', 'Milas', 'Yatağan', 'Muğla'] },
  // The old İzmir-Aydın road past Belevi, which the motorway of 1996 follows.
  { name: 'E87;D550', cls: 1, stops: ['Torbalı', 'Belevi', 'Germencik', 'Aydın'] },
  { name: 'D300', cls: 2, stops: ['İzmir', 'Urla', 'Çeşme'] },
  { name: 'E87;D400', cls: 1, stops: ['Muğla', 'Ula', 'Dalaman', 'Fethiye', 'Kaş', 'Demre', 'Finike', 'Kumluca', 'Kemer', 'Antalya'] },
  { name: 'E88;D200', cls: 1, stops: ['Ankara', 'Elmadağ', 'Kırıkkale', 'Delice', 'Yerköy', 'Yozgat', 'Sorgun', 'Yıldızeli', 'Sivas'] },
  { name: 'E88;D100', cls: 1, stops: ['Sivas', 'Zara', 'İmranlı', 'Refahiye'] },
  // The old road beside the O-4 through the Köroglu mountains: as long as the motorway, slower.
  { name: 'E89;D750', cls: 1, detour: 1.14, stops: ['Gerede', 'Kızılcahamam', 'Ankara'] },
  // From Aksaray the road runs south between the Hasan and Melendiz mountains to Bor and leaves
  // Niğde, beyond the Melendiz, to the D805 (sure of the way by Bor; less sure that it passes
  // Altunhisar rather than only near it).
  { name: 'E90;D750', cls: 1, stops: ['Ankara', 'Gölbaşı@Ankara', 'Şereflikoçhisar', 'Aksaray', 'Altunhisar', 'Bor', 'Ulukışla', 'Pozantı', 'Tarsus'] },
  { name: 'E90;D400', cls: 1, stops: ['Tarsus', 'Adana', 'Ceyhan', 'Toprakkale', 'Osmaniye', 'Bahçe', 'Nurdağı', 'Gaziantep', 'Nizip', BIRECIK_BRIDGE, 'Birecik', 'Şanlıurfa', 'Viranşehir', 'Kızıltepe', 'Nusaybin', 'Cizre', 'Silopi'] },
  { name: 'E90;D200', cls: 1, stops: ['Bursa', 'Bozüyük', 'Eskişehir', 'Sivrihisar', 'Polatlı', 'Ankara'] },
  { name: 'E91;D817', cls: 1, stops: ['Toprakkale', 'Dörtyol', 'İskenderun', 'Belen', 'Antakya', 'Reyhanlı'] },
  { name: 'E95;D795', cls: 1, stops: ['Samsun', 'Kavak', 'Havza', 'Merzifon'] },
  { name: 'E95;D190', cls: 1, stops: ['Merzifon', 'Çorum', 'Sungurlu', 'Delice'] },
  // From Kula the road climbs east past the springs of Güre to Uşak; Eşme lies to the south, off it.
  { name: 'E96;D300', cls: 1, stops: ['İzmir', 'Kemalpaşa', 'Turgutlu', 'Salihli', 'Kula', 'Güre@Uşak', 'Uşak', 'Banaz', 'Afyonkarahisar'] },
  { name: 'E96;D665', cls: 1, stops: ['Afyonkarahisar', 'Emirdağ', 'Sivrihisar'] },
  { name: 'E97;D885', cls: 1, stops: ['Trabzon', 'Maçka', 'Torul', 'Gümüşhane', 'Bayburt', 'Aşkale'] },
  { name: 'E881;D130', cls: 1, stops: ['İzmit', 'Gölcük', 'Karamürsel', 'Altınova', 'Yalova'] },
  { name: 'E881;D575', cls: 1, stops: ['Yalova', 'Orhangazi', 'Gemlik', 'Bursa'] },
  { name: 'E70;D010', cls: 1, stops: ['Samsun', 'Çarşamba', 'Terme', 'Ünye', 'Fatsa', 'Ordu', 'Bulancak', 'Giresun', 'Tirebolu', 'Görele', 'Vakfıkebir', 'Akçaabat', 'Trabzon', 'Araklı', 'Of', 'Rize', 'Pazar@Rize', 'Ardeşen', 'Hopa'] },

  // State roads
  { name: 'D010', cls: 2, stops: ['Karasu', 'Akçakoca', 'Ereğli@Zonguldak', 'Zonguldak'] },
  // Between Zonguldak and Bartın the road leaves the cliffs of the coalfield coast for the hills
  // behind it, through Çaycuma; it climbs in and out of every valley.
  { name: 'D010', cls: 2, detour: 1.45, reason: 'over the hills behind the coalfield coast', stops: ['Zonguldak', 'Çaycuma', 'Bartın'] },
  // From Amasra to Sinop the coast road follows the cliffs of the Küre mountains from cove to cove.
  { name: 'D010', cls: 2, detour: 1.4, reason: 'along the cliffs of the Küre mountains', stops: ['Bartın', 'Amasra', 'Cide', 'İnebolu', 'Ayancık', 'Sinop'] },
  { name: 'D010', cls: 2, stops: ['Sinop', 'Gerze', 'Bafra', 'Samsun'] },
  // From Edirne by Kırklareli along the Istranca's southern foot to Istanbul.
  { name: 'D020', cls: 2, stops: ['Edirne', 'Kırklareli', 'Pınarhisar', 'Vize', 'Saray@Tekirdağ', 'Çatalca', 'Arnavutköy'] },
  { name: 'D555', cls: 2, stops: ['Kırklareli', 'Lüleburgaz'] },
  { name: 'D550', cls: 2, stops: ['Edirne', 'Uzunköprü', 'Keşan', 'Bolayır', 'Gelibolu', 'Eceabat'] },
  { name: 'D200', cls: 1, stops: ['Çanakkale', 'Lapseki', 'Biga', 'Gönen', 'Bandırma', 'Karacabey', 'Bursa'] },
  // The main road to İzmir from Bandırma's ferry and, over Karacabey (below), from Bursa.
  { name: 'D565', cls: 1, stops: ['Bandırma', 'Susurluk', 'Balıkesir', 'Savaştepe', 'Soma', 'Kırkağaç', 'Akhisar', 'Saruhanlı', 'Manisa', 'İzmir'] },
  // Over the Simav and Şaphane mountains and the hills of Gediz, from valley to valley.
  { name: 'D230', cls: 2, detour: 1.21, stops: ['Edremit@Balıkesir', 'Balıkesir', 'Bigadiç', 'Sındırgı', 'Simav', 'Gediz', 'Kütahya', 'Eskişehir'] },
  // Up from the Sakarya's gorge to the plateau at Bozüyük, over the hills to Kütahya, and from
  // Afyonkarahisar over the lake district's ridges to Burdur and down the Taurus to Antalya.
  { name: 'D650', cls: 1, detour: 1.16, stops: ['Adapazarı', 'Geyve', 'Pamukova', 'Osmaneli', 'Bilecik', 'Bozüyük', 'Kütahya', 'Altıntaş', 'Afyonkarahisar', 'Dinar', 'Burdur', 'Bucak', 'Antalya'] },
  { name: 'D300', cls: 1, stops: ['Afyonkarahisar', 'Çay', 'Sultandağı', 'Akşehir', 'Ilgın', 'Kadınhanı', 'Konya', 'Sultanhanı', 'Aksaray', 'Nevşehir', 'Ürgüp', 'Kayseri'] },
  { name: 'D300', cls: 1, stops: ['Kayseri', 'Pınarbaşı@Kayseri', 'Gürün', 'Darende', 'Malatya', KOMURHAN_BRIDGE, 'Elazığ', 'Bingöl', 'Muş', 'Tatvan', 'Gevaş', 'Van'] },
  { name: 'D260', cls: 2, stops: ['Kırıkkale', 'Kaman', 'Kırşehir', 'Mucur', 'Kayseri'] },
  { name: 'D260', cls: 2, stops: ['Kayseri', 'Sarıoğlan', 'Gemerek', 'Şarkışla', 'Sivas'] },
  { name: 'D715', cls: 2, stops: ['Gölbaşı@Ankara', 'Kulu', 'Cihanbeyli', 'Konya', 'Çumra', 'Karaman', 'Mut', 'Silifke'] },
  { name: 'D695', cls: 2, stops: ['Konya', 'Seydişehir', 'Akseki', 'Manavgat'] },
  // Over the ridges of the lake district between Afyonkarahisar, Isparta and Bucak.
  { name: 'D685', cls: 2, detour: 1.2, stops: ['Afyonkarahisar', 'Şuhut', 'Keçiborlu', 'Isparta', 'Bucak'] },
  // Up the broad, flat valley of the Büyük Menderes, straighter than the state roads elsewhere; then
  // over the hills to the plateau at Dinar.
  { name: 'D320', cls: 2, detour: 1.05, stops: ['Aydın', 'Köşk', 'Nazilli', 'Kuyucak@Aydın', 'Sarayköy', 'Denizli'] },
  { name: 'D320', cls: 2, stops: ['Denizli', 'Çardak', 'Dinar'] },
  { name: 'D350', cls: 2, stops: ['Denizli', 'Acıpayam', 'Korkuteli', 'Antalya'] },
  { name: 'D525', cls: 2, stops: ['Aydın', 'Çine', 'Yatağan'] },
  { name: 'D400', cls: 1, stops: ['Antalya', 'Serik', 'Manavgat', 'Alanya', 'Gazipaşa', 'Anamur', 'Bozyazı', 'Aydıncık@Mersin', 'Silifke', 'Erdemli', 'Mersin', 'Tarsus'] },
  { name: 'D400', cls: 2, stops: ['Marmaris', 'Ula'] },
  { name: 'D400', cls: 2, stops: ['Cizre', 'Şırnak', 'Beytüşşebap', 'Hakkâri', 'Yüksekova'] },
  // Through the forested valleys of the western Pontic ranges (the Devrek and Mengen valleys).
  { name: 'D750', cls: 2, detour: 1.25, stops: ['Zonguldak', 'Devrek', 'Mengen', 'Gerede'] },
  // Up the Bartın river and over the hills to the Araç and Soğanlı valleys at Karabük: a mountain
  // road of about 85 km between the two towns, whose line over land is about 54 km.
  { name: 'D755', cls: 2, detour: 1.58, reason: 'a mountain road of about 85 km from Bartın to Karabük', stops: ['Bartın', 'Karabük'] },
  { name: 'D755', cls: 2, detour: 1.2, stops: ['Karabük', 'Safranbolu', 'Eskipazar', 'Gerede'] },
  { name: 'D765', cls: 2, stops: ['Ankara', 'Kalecik', 'Çankırı', 'Ilgaz', 'Kastamonu', 'Devrekani', 'İnebolu'] },
  { name: 'D785', cls: 2, stops: ['Kastamonu', 'Taşköprü', 'Boyabat', 'Sinop'] },
  { name: 'D180', cls: 2, stops: ['Çorum', 'Mecitözü', 'Amasya', 'Turhal', 'Tokat', 'Niksar'] },
  { name: 'D850', cls: 2, stops: ['Tokat', 'Yıldızeli', 'Sivas', 'Kangal', 'Hekimhan', 'Malatya'] },
  { name: 'D850', cls: 2, stops: ['Malatya', 'Doğanşehir', 'Gölbaşı@Adıyaman', 'Pazarcık', 'Kahramanmaraş'] },
  { name: 'D835', cls: 2, stops: ['Kahramanmaraş', 'Narlı@Kahramanmaraş', 'Gaziantep'] },
  { name: 'D825', cls: 2, stops: ['Kayseri', 'Sarız', 'Göksun', 'Kahramanmaraş'] },
  { name: 'D805', cls: 2, stops: ['Kayseri', 'İncesu', 'Niğde'] },
  // Niğde's road to the main road at Bor carries the main road's traffic for the town.
  { name: 'D805', cls: 1, stops: ['Niğde', 'Bor'] },
  { name: 'D765', cls: 2, stops: ['Nevşehir', 'Derinkuyu', 'Niğde'] },
  { name: 'D330', cls: 2, stops: ['Konya', 'Karapınar', 'Ereğli@Konya', 'Ulukışla'] },
  { name: 'D817', cls: 2, stops: ['Antakya', 'Kırıkhan', 'Hassa', 'İslahiye', 'Nurdağı'] },
  { name: 'D825', cls: 2, stops: ['Nurdağı', 'Türkoğlu', 'Kahramanmaraş'] },
  { name: 'D030', cls: 2, stops: ['Kastamonu', 'Araç', 'Safranbolu'] },
  // Since the Atatürk reservoir (1990) the road from Kâhta to Siverek takes a ferry over it.
  { name: 'D880', cls: 2, stops: ['Gölbaşı@Adıyaman', 'Besni', 'Adıyaman', 'Kâhta', KAHTA_PIER] },
  { name: 'D880', cls: 2, stops: [SIVEREK_PIER, 'Siverek'] },
  { name: 'D875', cls: 2, stops: ['Adıyaman', ATATURK_DAM, 'Bozova', 'Şanlıurfa'] },
  { name: 'D875', cls: 2, stops: ['Şanlıurfa', 'Siverek', 'Diyarbakır'] },
  { name: 'D360', cls: 2, stops: ['Elazığ', 'Maden', 'Ergani', 'Diyarbakır', 'Silvan', 'Bitlis', 'Tatvan'] },
  { name: 'D370', cls: 2, stops: ['Diyarbakır', 'Bismil', 'Batman', 'Kurtalan', 'Siirt'] },
  { name: 'D950', cls: 2, stops: ['Diyarbakır', DIYARBAKIR_BRIDGE, 'Mardin', 'Kızıltepe'] },
  { name: 'D975', cls: 2, stops: ['Doğubayazıt', 'Çaldıran', 'Muradiye@Van', 'Van', 'Başkale', 'Hakkâri'] },
  { name: 'D080', cls: 2, stops: ['Horasan', 'Sarıkamış', 'Kars'] },
  { name: 'D070', cls: 2, stops: ['Kars', 'Digor', 'Tuzluca', 'Iğdır', 'Doğubayazıt'] },
  { name: 'D060', cls: 2, stops: ['Erzurum', 'Tortum', 'Yusufeli', 'Artvin', 'Borçka', 'Hopa'] },
  { name: 'D010', cls: 2, stops: ['Artvin', 'Şavşat', 'Ardahan', 'Kars'] },
];

// Car ferries and their crossings (class 15); the two ends are towns or points.
module.exports.ferries = [
  { name: 'Feribot Gelibolu-Lapseki', stops: ['Gelibolu', 'Lapseki'] },
  { name: 'Feribot Eceabat-Çanakkale', stops: ['Eceabat', 'Çanakkale'] },
  { name: 'Feribot Eskihisar-Topçular', stops: [[29.4260, 40.7720], [29.4330, 40.7080]] },
  { name: 'Feribot Kabatepe-Gökçeada', stops: [[26.2730, 40.2010], 'Gökçeada'] },
  { name: 'Feribot Geyikli-Bozcaada', stops: [[26.1930, 39.7980], 'Bozcaada'] },
  { name: 'Feribot Erdek-Marmara', stops: ['Erdek', 'Marmara'] },
  { name: 'Feribot Kahta-Siverek', stops: [KAHTA_PIER, SIVEREK_PIER] },
  { name: 'Feribot Pertek', stops: [PERTEK_PIER_SOUTH, PERTEK_PIER_NORTH] },
];

// Short roads that tie a point of the corridors above to the towns about it.
module.exports.ties = [
  { cls: 2, stops: ['Gebze', [29.4260, 40.7720]] },
  { cls: 2, stops: [[29.4330, 40.7080], 'Altınova'] },
  { cls: 2, stops: ['Eceabat', [26.2730, 40.2010]] },
  { cls: 2, stops: ['Ezine', [26.1930, 39.7980]] },
  { cls: 2, stops: ['Bandırma', 'Erdek'] },
  { cls: 2, stops: ['Sultanköy', 'Marmara Ereğlisi'] },
  // Orhangazi to İznik along the lake's northern shore.
  { cls: 3, stops: ['Orhangazi', 'İznik'] },
  // Bursa's road to Balıkesir and İzmir leaves the D200 at Karacabey for Susurluk.
  { cls: 1, stops: ['Karacabey', 'Susurluk'] },
  { cls: 2, stops: ['Elazığ', PERTEK_PIER_SOUTH] },
  { cls: 2, stops: [PERTEK_PIER_NORTH, 'Pertek'] },
  // State roads between provincial capitals that the corridors above leave out: through the
  // Pülümür valley east of the Munzur crest, over Karlıova and Çat, over Yenişehir, and over the
  // Tigris at Hasankeyf, from Afyonkarahisar over Seyitgazi, and the ones below.
  { cls: 2, stops: ['Tunceli', PULUMUR, 'Erzincan'] },
  { cls: 2, stops: ['Bingöl', 'Karlıova', 'Çat', 'Erzurum'] },
  { cls: 2, stops: ['Bursa', 'Yenişehir@Bursa', 'Bilecik'] },
  { cls: 2, stops: ['Batman', 'Hasankeyf', 'Midyat'] },
  { cls: 2, stops: ['Afyonkarahisar', 'İhsaniye@Afyonkarahisar', 'Seyitgazi', 'Eskişehir'] },
  // Erzurum to Ardahan over Oltu and Göle (sure of Oltu-Göle-Ardahan; that the road from Erzurum
  // to Oltu passes Narman rather than Tortum is not sure).
  { cls: 2, stops: ['Erzurum', 'Narman', 'Oltu', 'Göle', 'Ardahan'] },
  // Ağrı to Muş over Patnos and Malazgirt, then down the Murat's valley by Bulanık.
  { cls: 2, stops: ['Ağrı', 'Patnos', 'Malazgirt', 'Bulanık', 'Muş'] },
  // Bingöl to Diyarbakır over Genç and Lice, across the Taurus.
  { cls: 2, stops: ['Bingöl', 'Genç', 'Lice', 'Diyarbakır'] },
  // Kırşehir to Aksaray across the plateau (that it passes Ortaköy rather than near it is not sure).
  { cls: 2, stops: ['Kırşehir', 'Ortaköy@Aksaray', 'Aksaray'] },
  // Karaman to Ereğli over Ayrancı, the road from Karaman to Ulukışla and the Cilician Gates (sure
  // of the road; its number is not known here).
  { cls: 2, stops: ['Karaman', 'Ayrancı', 'Ereğli@Konya'] },
];
