-- A sample set of document definitions for a demo company made by `yebdb create`: two
-- centres below the company's centre (1), a branch centre below the first, two warehouses,
-- three series, and the definitions of invoices (kind 2033) and orders (kind 9472) at
-- those nodes. Load it into the company (either engine) with
--   yebdb load SOURCE docs/sample_definitions.sql
-- The next session's start loads the definitions (configuration variable -143, 1 by
-- default). Then, for example, in the diagnostics window
--   yebhost baza=DEMO operator=ADMIN call DOKDEBUG '~' '~' '~' 10 0 2033 '~' '~'
-- "Przelicz wg nowych ustawień" shows the settings, series and warehouses of node 10, and
-- with FrSIDW 10 "Sprawdź prawo do wystawienia" answers 1; with FrSID and FrSIDW 11 (whose
-- definition withholds the right) it answers 0.

-- Centres: 10 Sprzedaż and 11 Magazyn below the company's centre, 12 Oddział (a branch
-- working offline) below 10.
INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, FrS_GrOTyp,
  FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_TypOddzialu, FrS_Kod, FrS_Nazwa) VALUES
  (10, -4272, 1, 10, 0, -4272, 1, 1, 0, 1001, 0, 'SPRZ', 'Sprzedaż'),
  (11, -4272, 1, 11, 0, -4272, 1, 1, 0, 1001, 0, 'MAG', 'Magazyn'),
  (12, -4272, 1, 12, 0, -4272, 1, 10, 0, 1001, 1, 'ODDZ', 'Oddział');

INSERT INTO YEB.Magazyny (MAG_GIDTyp, MAG_GIDFirma, MAG_GIDNumer, MAG_GIDLp, MAG_Kod, MAG_Nazwa) VALUES
  (208, 1, 1, 0, 'MAG1', 'Magazyn główny'),
  (208, 1, 2, 0, 'MAG2', 'Magazyn oddziału');

-- Series A for any document, FK for corrections only, ODD for the branch database.
INSERT INTO YEB.Serie (Ser_GIDNumer, Ser_Nazwa, Ser_Zwrot, Ser_Offline, Ser_Korekta) VALUES
  (101, 'A', 'AZ', 0, 0), (102, 'FK', '', 0, 2), (103, 'ODD', '', 1, 0);

-- Invoices: the company's centre and node 10 have their own definitions with the right to
-- edit and issue; node 11's definition withholds it; node 12 takes its parent's. Orders are
-- defined at node 10.
INSERT INTO YEB.DokDefinicje (Dok_Id, Dok_GIDTyp, Dok_FrsId, Dok_Dziedziczy, Dok_PrawoEdycji) VALUES
  (1, 2033, 1, 0, 1), (2, 2033, 10, 0, 1), (3, 2033, 11, 0, 0), (4, 2033, 12, 1, 1), (5, 9472, 10, 0, 1),
  (6, 0, 0, 0, 1);

-- A definition stores only the settings that differ from their empty values; a TGID as
-- kind:company:number:line.
INSERT INTO YEB.DokUstawienia (DoU_DokId, DoU_Nazwa, DoU_Wartosc) VALUES
  (1, 'WALUTA', 'PLN'), (1, 'SERIADOMYSLNA', 'A'), (1, 'MAGZGID', '208:1:1:0'),
  (2, 'WALUTA', 'PLN'), (2, 'SERIADOMYSLNA', 'A'), (2, 'SERIAKOREKTY', 'FK'),
  (2, 'MAGZGID', '208:1:1:0'), (2, 'REZERWACJE', '1'), (2, 'PROWIZJATAXFREE', '1.50'),
  (3, 'WALUTA', 'EUR'), (5, 'REZERWUJZASOBY', '1'), (6, 'WALUTA', 'PLN');

INSERT INTO YEB.DokMagazyny (DoM_MagNumer, DoM_FrsId, DoM_GIDTyp) VALUES
  (1, 1, 2033), (1, 10, 2033), (2, 10, 2033), (2, 12, 2033), (1, 10, 9472);

INSERT INTO YEB.DokSerie (DoS_SerNumer, DoS_FrsId, DoS_GIDTyp) VALUES
  (101, 1, 2033), (101, 10, 2033), (102, 10, 2033), (103, 12, 2033), (101, 10, 9472);
