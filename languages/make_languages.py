#!/usr/bin/python3
"""Writes english.lang and polski.lang (UTF-16 LE with BOM, CR LF lines "key=text") and the two
flag bitmaps from the table below. Run it from anywhere; the files land beside this script, or in
the folder given as the first argument.

A text may hold the escape \\r\\n (backslash r backslash n), which the program shows as a line break.
The lookup finds a key anywhere in the file, so a key that is part of a longer key must come
before that longer key; the script checks this and the other limits before it writes anything.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Table head of the results grid and of the printed pages. Each title ends where its value field
# ends (8-pixel characters: number at 0, channel at 144, V 160, R 240, L 320, A 392, B 456, C 520,
# D 584, A+B 648, C+D 712, date 776). "%%" shows as "%".
#                    1111111111222222222233333333334444444444555555555566666666667777777777888888888899999999990000000000111111111
#          01234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678
HEAD_EN = "  No              Ch    V[kPa]  R[1/min]     L[%%]    A[%%]    B[%%]    C[%%]    D[%%]  A+B[%%]  C+D[%%]             Date/time"
HEAD_PL = "  Nr               K    V[kPa]  R[1/min]     L[%%]    A[%%]    B[%%]    C[%%]    D[%%]  A+B[%%]  C+D[%%]            Data/godz."

# key: (english, polish), in file order.
TEXTS = [
    # Main window. "Form1_Attention" comes before the two longer keys that contain it.
    ("Form1_Attention", "Attention", "Uwaga!"),
    ("Form1_Attention_Caption", "Attention", "Uwaga!"),
    ("Form1_Attention_Local_Caption", "Attention", "Uwaga!"),
    ("Form1_About_Caption", "About VQ-SERVICE", "O vq-service"),
    ("Form1_All_Caption", "All", "Wszystkie"),
    ("Form1_Break_Connection_Caption",
     "The connection to the VQ has been lost.\\r\\nThe program goes on with local work on the PC.",
     "Połączenie z VQ zostało przerwane.\\r\\nProgram przechodzi do pracy lokalnej z PC."),
    ("Form1_Comited_to_Caption", "connected to ", "połączony z "),
    ("Form1_Comm_Error_Caption", "Communication error, code:", "Błąd komunikacji, kod:"),
    ("Form1_Connection_Caption", "Connecting to the VQ...", "Łączenie z VQ ..."),
    ("Form1_Criteria_Caption", "Criteria", "Kryteria"),
    ("Form1_Delete_Caption", "Delete...", "Skasuj ..."),
    ("Form1_Delete_Make_Sure_Caption",
     "Delete all measurements from the memory of the VQ?",
     "Skasować wszystkie pomiary z pamięci VQ?"),
    ("Form1_Deletion_Failed_Caption",
     "The measurements could not be deleted from the VQ.",
     "Nie udało się skasować pomiarów z VQ."),
    ("Form1_Exit_Caption", "Exit", "Wyjście"),
    ("Form1_Export_Caption", "Export to CSV...", "Eksportuj do csv ..."),
    ("Form1_File_Cannot_Caption", "The file cannot be opened.", "Nie można otworzyć pliku."),
    ("Form1_Finish_Caption", "Close", "Zamknij"),
    ("Form1_Good_Caption", "Good", "Dobre"),
    ("Form1_Help_Caption", "Help", "Pomoc"),
    ("Form1_Help_Not_Opened_Caption", "The help file could not be opened: ", "Nie można otworzyć pliku pomocy: "),
    ("Form1_Index_Caption", "Index", "Indeks"),
    ("Form1_Info_Caption", "Information", "Informacja"),
    ("Form1_Language_Caption", "Language", "Język"),
    ("Form1_Measurements_Caption", "Measurements", "Pomiary"),
    ("Form1_NoFile_Caption", "File not found: ", "Brak pliku: "),
    ("Form1_No_Caption", "No", "Nr"),
    ("Form1_Not_commited_List_Caption",
     "None of the known VQ devices could be connected.\\r\\nThe program works locally on the PC.",
     "Nie udało się połączyć z żadnym znanym VQ.\\r\\nProgram pracuje lokalnie z PC."),
    # "Form1_Not_commited_local_work" comes before the longer key that contains it.
    ("Form1_Not_commited_local_work", "not connected - local work on the PC",
     "brak połączenia - praca lokalna z PC"),
    ("Form1_Not_commited_local_work_Caption", "connection lost - local work on the PC",
     "połączenie przerwane - praca lokalna z PC"),
    ("Form1_Open_Caption", "Open Set...", "Otwórz zestaw ..."),
    ("Form1_Opened_Caption", "Set", "Zestaw"),
    ("Form1_VQ_PREVIEW_Caption", "Pulsation Preview", "Podgląd pulsometru"),
    ("Form1_Chart_Caption", "Pulsation Chart", "Wykres pulsacji"),
    ("Form1_VQ_TURN_OFF_Caption", "Switch VQ Off", "Wyłącz VQ"),
    ("Form1_VQ_setup_Caption", "VQ Settings...", "Ustawienia VQ ..."),
    ("Form1_Press_START_Caption", "Press START on the VQ", "Naciśnij START w VQ"),
    ("Form1_Print_Caption", "Print...", "Drukuj ..."),
    ("Form1_Programmed_Versions_Caption", "The VQ has been programmed: %1 → %2.",
     "VQ zostało zaprogramowane: %1 → %2."),
    ("Form1_Programmed_Old_Version_Caption",
     "The VQ started again with its old version %1:\\r\\nthe new firmware did not take.",
     "VQ uruchomiło się ponownie ze starą wersją %1:\\r\\nnowe oprogramowanie nie zostało przyjęte."),
    ("Form1_Programming_Complete",
     "The VQ has been programmed.\\r\\nIt starts again with the new firmware.",
     "VQ zostało zaprogramowane.\\r\\nUruchamia się ponownie z nowym oprogramowaniem."),
    ("Form1_Programming_Error_Caption", "Programming the VQ failed.",
     "Programowanie VQ nie powiodło się."),
    ("Form1_Rate_It_Caption", "Rate", "Oceń"),
    ("Form1_Results_Caption", "Results", "Wyniki"),
    ("Form1_Save_As_Caption", "Save As...", "Zapisz jako ..."),
    ("Form1_Send_to_PC_Caption", "Send to PC", "Wyślij do PC"),
    ("Form1_Setup_Caption", "Settings", "Ustawienia"),
    ("Form1_Table_Head_Caption", HEAD_EN, HEAD_PL),
    ("Form1_Work_with_VQ_Caption",
     "Start a measurement on the VQ.\\r\\nThe curves are drawn here while it measures.",
     "Rozpocznij pomiar w VQ.\\r\\nPrzebiegi są rysowane tutaj w trakcie pomiaru."),
    ("Form1_Wrong_Caption", "Wrong", "Złe"),
    # Why a file could not be read or written (shown after the file's name).
    ("File_Problem_Disk_Full", "The disk is full.", "Dysk jest pełny."),
    ("File_Problem_Folder", "It is a folder, not a file.", "To jest folder, a nie plik."),
    ("File_Problem_Too_Large", "The file is too large to be one of the program's files.",
     "Plik jest za duży, aby był plikiem programu."),
    ("File_Problem_Not_Regular", "It is not a regular file (a FIFO, a device or a socket).",
     "To nie jest zwykły plik (FIFO, urządzenie lub gniazdo)."),
    ("File_Problem_Read_Only", "It is read-only.", "Jest tylko do odczytu."),
    ("File_Problem_No_Access", "Permission denied.", "Brak uprawnień."),
    ("File_Problem_Missing", "There is no such file.", "Nie ma takiego pliku."),
    ("File_Problem_Busy", "Another program keeps it locked; try again.",
     "Inny program trzyma go zablokowany; spróbuj ponownie."),
    ("File_Problem_Foreign_Link",
     "It is a symbolic link that is not yours or leads to a file that is not yours, so it is not used.",
     "To dowiązanie symboliczne nie należy do Ciebie lub prowadzi do cudzego pliku, więc nie jest używane."),
    # Device settings.
    ("Form3_Auto_Shutdown_Caption", "Automatic Switch-Off After:", "Automatyczne wyłączenie po:"),
    ("Form3_Check_Update_Caption", "Check for Update", "Sprawdź uaktualnienie"),
    ("Form3_Clock_Not_Taken_Caption",
     "The VQ did not take the time of the PC:\\r\\nits clock shows another time.",
     "VQ nie przyjęło czasu z PC:\\r\\njego zegar wskazuje inny czas."),
    ("Form3_Max_Caption", "max.", "maks."),
    ("Form3_Number_Of_Meas_Caption", "Measurements in Memory:", "Ilość pomiarów w pamięci:"),
    ("Form3_Printer_Caption", "Printer:", "Drukarka:"),
    ("Form3_VQ_Version_Caption", "VQ Version:", "Wersja VQ:"),
    ("Form3_Send_To_PC_Caption", "Send to PC", "Wyślij do PC"),
    ("Form3_Set_By_PC_Caption", "Set from PC", "Ustaw wg PC"),
    ("Form3_Time_IN_VQ_Caption", "Time in VQ:", "Czas w VQ:"),
    # Update.
    ("Form4_Available_Version_Caption", "Available Version:", "Dostępna wersja:"),
    ("Form4_Damaged_Download_Caption",
     "The downloaded file is damaged and was not kept.\\r\\nPlease try again.",
     "Pobrany plik jest uszkodzony i nie został zachowany.\\r\\nSpróbuj ponownie."),
    ("Form4_Current_Version_Caption", "Current Version:", "Obecna wersja:"),
    ("Form4_Download_Install_Caption", "Download and Install", "Pobierz i zainstaluj"),
    ("Form4_File_Downloaded_Program_Caption",
     "The firmware file has been downloaded.\\r\\nProgram the VQ now?",
     "Plik oprogramowania został pobrany.\\r\\nZaprogramować VQ teraz?"),
    ("Form4_File_Downloaded_Program_Version_Caption",
     "The firmware file has been downloaded.\\r\\nProgram the VQ with version %1 now?",
     "Plik oprogramowania został pobrany.\\r\\nZaprogramować VQ wersją %1 teraz?"),
    ("Form4_Keep_Powered_Caption",
     "The VQ must stay switched on and charged until it has been programmed and has started again.",
     "VQ musi pozostać włączone i naładowane, aż zostanie zaprogramowane i uruchomi się ponownie."),
    ("Form4_No_New_Version_Caption", "No new version is available.", "Brak nowej wersji."),
    ("Form4_Not_Newer_Qu_Caption",
     "Version %1 is not newer than the VQ's version %2.\\r\\nProgram it all the same?",
     "Wersja %1 nie jest nowsza niż wersja VQ %2.\\r\\nZaprogramować ją mimo to?"),
    ("Form4_Own_Version_Caption", "in the VQ", "w VQ"),
    ("Form4_Received_Caption", "%1 of %2 bytes", "%1 z %2 bajtów"),
    # Download.
    ("Form5_Cancelled_Caption",
     "The download was cancelled. The results received whole are kept in the set file:",
     "Pobieranie przerwano. Wyniki odebrane w całości zachowano w pliku zestawu:"),
    # Download: a cancel that kept no set file.
    ("Form5_Cancelled_Nothing_Kept_Caption",
     "The download was cancelled before any result was received. No set file was made.",
     "Pobieranie przerwano, zanim odebrano jakikolwiek wynik. Nie utworzono pliku zestawu."),
    # Download: a cancel inside the dump, while the VQ still sends the rest of it.
    ("Form5_Stopping_Caption", "Stopping: the VQ is still sending, about %1\u00a0s",
     "Zatrzymywanie: VQ wciąż wysyła, jeszcze około %1\u00a0s"),
    ("Form5_Error_Try_Caption",
     "The measurements were not received completely.\\r\\nPlease try again.",
     "Pomiary nie zostały odebrane w całości.\\r\\nSpróbuj ponownie."),
    ("Form5_Info_Caption", "Information", "Informacja"),
    ("Form5_No_Measurements_Caption", "There are no measurements in the VQ.",
     "Brak pomiarów w pamięci VQ."),
    ("Form5_Send_To_Pc_Caption", "Sending to PC", "Wysyłanie do PC"),
    ("Form5_Sent_VQ_Caption", "The measurements have been sent from the VQ to the PC.",
     "Pomiary zostały przesłane z VQ do PC."),
    # Print.
    ("Form6_Cancel_Caption", "Cancel", "Anuluj"),
    ("Form6_Caption", "Printing", "Drukowanie"),
    ("Form6_Check_Only_Caption", "Only Marked", "Tylko zaznaczone"),
    ("Form6_Graphs_Only_Caption", "Charts", "Wykresy"),
    ("Form6_Preview_Caption", "Preview", "Podgląd"),
    ("Form6_Print_Caption", "Print", "Drukuj"),
    ("Form6_Printer_Caption", "Printer", "Drukarka"),
    ("Form6_Required_Page_Format_Caption",
     "The printer page is too small.\\r\\nA page of at least A4 at 600 dpi is needed.",
     "Strona drukarki jest za mała.\\r\\nPotrzebna jest strona co najmniej A4 przy 600 dpi."),
    ("Form6_Results_Caption", "Results", "Wyniki"),
    # The progress window of writing a PDF or printing, page by page, with Cancel.
    ("Print_Progress_Pdf_Caption", "Writing the PDF", "Zapisywanie pliku PDF"),
    ("Print_Progress_Preparing", "Preparing the pages...", "Przygotowywanie stron..."),
    ("Print_Progress_Page", "Page %1 of %2", "Strona %1 z %2"),
    ("Print_Progress_Cancelling", "Cancelling...", "Anulowanie..."),
    # CSV export.
    ("Form7_Comma_Caption", "Comma", "Przecinek"),
    ("Form7_Created_File_Caption", "File created:", "Utworzono plik:"),
    ("Form7_Decimal_Separator_Caption", "Decimal Separator", "Separator dziesiętny"),
    ("Form7_Dot_Caption", "Dot", "Kropka"),
    ("Form7_File_Not_Be_Created_Caption", "The file cannot be created.", "Nie można utworzyć pliku."),
    ("Form7_Nothing_Marked_Caption", "Nothing is selected.", "Nic nie zostało wybrane."),
    # Print preview.
    ("Form8_Cancel_Caption", "Cancel", "Anuluj"),
    ("Form8_Page_Caption", "Page", "Strona"),
    ("Form8_Preview_Caption", "Print Preview", "Podgląd wydruku"),
    ("Form8_Print_Caption", "Print", "Drukuj"),
    ("Form8_Printer_Caption", "Printer", "Drukarka"),
    ("Form8_Zoom_In_Caption", "Zoom In", "Powiększ"),
    ("Form8_Whole_Page_Caption", "Whole Page", "Cała strona"),
    # Criteria.
    ("Form9_Assumptions_Caption", "Assuming:", "Przy założeniach:"),
    ("Form9_Difference_Of_Pulsator_Coefficients_Caption", "Difference of Pulsator Ratios:",
     "Różnica współczynników pulsatora:"),
    ("Form9_Maximum_Vacuum_Phase_Caption", "Maximum Vacuum Phase:", "Faza podciśnienia maksymalnego:"),
    ("Form9_Minimum_Vacuum_Pphase_Caption", "Minimum Vacuum Phase:", "Faza podciśnienia minimalnego:"),
    ("Form9_Pulsator_Coefficient_Caption", "Pulsator Ratio:", "Współczynnik pulsatora:"),
    ("Form9_Pulsator_Rating_Criteria_Caption", "Pulsator Rating Criteria", "Kryteria oceny pulsatora"),
    ("Form9_Pulse_Frequency_Caption", "Pulsation Rate:", "Częstotliwość pulsacji:"),
    ("Form9_Vacuum_Caption", "Vacuum:", "Podciśnienie:"),
    ("Form9_Working_Vacuum_Caption", "Working Vacuum", "Podciśnienie robocze"),
    # Update server.
    ("Form10_Internet_Wrong_Caption", "The update server cannot be reached.",
     "Nie można połączyć się z serwerem aktualizacji."),
    ("Form10_Certificate_Refused_Caption",
     "The update server's certificate was refused, error code ",
     "Certyfikat serwera aktualizacji został odrzucony, kod błędu "),
    ("Form10_Listing_Too_Large_Caption", "The list of files on the update server is too large.",
     "Lista plików na serwerze aktualizacji jest zbyt duża."),
    ("Form10_No_Directory_Caption", "The update folder was not found on the server.",
     "Brak katalogu aktualizacji na serwerze."),
    ("Form10_No_Download_Caption", "The download failed, error code ",
     "Pobieranie nie powiodło się, kod błędu "),
    ("Form10_No_Internet_Caption", "There is no Internet connection.", "Brak połączenia z Internetem."),
    # The update server named in the message of a failed listing or download, with the reason.
    ("Form10_Server_Unreachable_Caption", "The update server %1 cannot be reached: %2.",
     "Nie można połączyć się z serwerem aktualizacji %1: %2."),
    ("Form10_Reason_Connection_Refused_Caption", "connection refused", "połączenie odrzucone"),
    ("Form10_Reason_Unknown_Host_Caption", "the name is not known", "nieznana nazwa serwera"),
    ("Form10_Reason_No_Answer_Caption", "no answer in time", "brak odpowiedzi w wyznaczonym czasie"),
    ("Form10_Reason_Login_Refused_Caption", "the login was refused", "logowanie zostało odrzucone"),
    ("Form10_Reason_Code_Caption", "error code %1", "kod błędu %1"),
    # Update server: a refused encrypted connection.
    ("Form10_Tls_Refused_Caption",
     "The update server %1 does not accept an encrypted connection. The password was not sent.",
     "Serwer aktualizacji %1 nie przyjmuje połączenia szyfrowanego. Hasło nie zostało wysłane."),
    # Printer address.
    ("Form12_Current_Mac_Info_Caption", "Current Printer MAC Address:", "Obecny adres MAC drukarki:"),
    ("Form12_New_Mac_Address_Caption", "New Printer MAC Address:", "Nowy adres MAC drukarki:"),
    ("Form12_Printer_Settings_Caption", "Printer Settings", "Ustawienia drukarki"),
    ("Form12_Set_Caption", "Set", "Ustaw"),
    ("Form12_Set_New_Address_Qu_Caption", "Write the new printer address into the VQ?",
     "Zapisać nowy adres drukarki w VQ?"),
    ("Form12_Address_Not_Sent_Caption", "The new printer address could not be sent to the VQ.",
     "Nie udało się wysłać nowego adresu drukarki do VQ."),
    ("Form12_Address_Not_Taken_Caption", "The VQ did not take the new printer address: it holds %1.",
     "VQ nie przyjęło nowego adresu drukarki: zawiera %1."),
    # Programming.
    ("Form13_VQ_Programming_Caption", "VQ Programming", "Programowanie VQ"),
    # About box.
    ("Form2_Caption", "About VQ-SERVICE", "O VQ-SERVICE"),
    ("Form2_Notice_Caption", "(c) 2022 the VQ-SERVICE developers", "(c) 2022 twórcy VQ-SERVICE"),
    ("Form2_Program_Directory_Caption", "Program directory:", "Katalog programu:"),
    ("Form2_Version_Caption", "version", "wersja"),
    # Save as.
    ("Form14_Error_Caption", "Error", "Błąd"),
    ("Form14_File_Exist_Caption", "The file already exists. Replace it?", "Plik już istnieje. Zastąpić go?"),
    ("Form14_File_Not_Created_Caption", "The file was not created:", "Nie utworzono pliku:"),
    ("Form14_Files_Caption", "result(s) to the file:", "wynik(i) do pliku:"),
    ("Form14_Saved_To_Caption", "Saved", "Zapisano"),
    # Language chooser.
    ("Form15_Apply_Caption", "Apply", "Zastosuj"),
    ("Form15_Cancel_Caption", "Cancel", "Anuluj"),
    ("Form15_Caption", "Language", "Język"),
    ("Form15_OK_Caption", "OK", "OK"),
    # Test report: its pages ("%1", "%2", "%3" are filled in), then its window.
    ("Report_Title", "Pulsation Test Report", "Protokół badania pulsatorów"),
    ("Report_Page_Of", "Page %1 of %2", "Strona %1 z %2"),
    ("Report_Customer", "Customer / Farm:", "Klient / gospodarstwo:"),
    ("Report_Address", "Address:", "Adres:"),
    ("Report_Installation", "Installation:", "Instalacja:"),
    ("Report_Technician", "Technician:", "Serwisant:"),
    ("Report_Company", "Company:", "Firma:"),
    ("Report_Place", "Place:", "Miejscowość:"),
    ("Report_Test_Date", "Date of the Test:", "Data badania:"),
    ("Report_Report_Date", "Date of the Report:", "Data protokołu:"),
    ("Report_Instrument", "Instrument:", "Przyrząd:"),
    ("Report_Set_File", "Set File:", "Plik zestawu:"),
    ("Report_Working_Values", "Working Values:", "Wartości robocze:"),
    ("Report_Head_Number", "No.", "Nr"),
    ("Report_Head_Time", "Date, Time", "Data, godz."),
    ("Report_Head_Channel", "Ch", "K"),
    ("Report_Head_Verdict", "Rating", "Ocena"),
    ("Report_Good", "Good", "Dobre"),
    ("Report_Wrong", "Wrong", "Złe"),
    ("Report_Outside", "outside", "poza"),
    ("Report_No_Results", "No results.", "Brak wyników."),
    ("Report_Summary", "Summary", "Podsumowanie"),
    ("Report_Tested", "Results Tested: %1, Good: %2, Wrong: %3", "Zbadane wyniki: %1, dobre: %2, złe: %3"),
    ("Report_Wrong_Numbers", "Wrong (No.):", "Złe (nr):"),
    ("Report_Mean", "Mean", "Średnia"),
    ("Report_Minimum", "Minimum", "Minimum"),
    ("Report_Maximum", "Maximum", "Maksimum"),
    ("Report_All_Within", "All pulsators within the working values.",
     "Wszystkie pulsatory w granicach wartości roboczych."),
    ("Report_One_Outside", "1 pulsator outside the working values.", "1 pulsator poza wartościami roboczymi."),
    ("Report_N_Outside", "%1 pulsators outside the working values.",
     "Pulsatory poza wartościami roboczymi: %1."),
    ("Report_Remarks", "Remarks", "Uwagi"),
    ("Report_Remarks_Label", "Remarks:", "Uwagi:"),
    ("Report_Place_Date", "Place and Date:", "Miejscowość i data:"),
    ("Report_Signature_Technician", "Technician's Signature", "Podpis serwisanta"),
    ("Report_Signature_Customer", "Customer's Signature", "Podpis klienta"),
    ("Report_Charts", "Charts", "Wykresy"),
    ("Report_Channel_1", "Channel 1", "Kanał 1"),
    ("Report_Channel_2", "Channel 2", "Kanał 2"),
    ("Report_Firmware", "firmware", "oprogramowanie"),
    ("Report_Button", "Test Report...", "Protokół badania ..."),
    ("Report_Dialog_Caption", "Test Report", "Protokół badania"),
    ("Report_Pdf", "PDF...", "PDF ..."),
    ("Report_Previous_Page", "Previous Page", "Poprzednia strona"),
    ("Report_Next_Page", "Next Page", "Następna strona"),
    ("Report_Pdf_Written", "Report written:", "Zapisano protokół:"),
    ("Report_Pdf_Not_Written", "The report could not be written:", "Nie można zapisać protokołu:"),
    ("Report_Info_Not_Saved", "The report details could not be saved:", "Nie można zapisać danych protokołu:"),
    ("Report_Info_Too_Large_Caption", "The report details file is too large; its fields are left blank:",
     "Plik danych protokołu jest za duży; pola pozostają puste:"),
    ("Report_Info_Not_Text_Caption", "The report details file is not UTF-8 text; its fields are left blank:",
     "Plik danych protokołu nie jest tekstem UTF-8; pola pozostają puste:"),
    ("Report_Info_Unreadable_Caption", "The report details file cannot be read; its fields are left blank:",
     "Nie można odczytać pliku danych protokołu; pola pozostają puste:"),
    # Test report: its number, method, rules, faults, unit labels, charts' scales and side files.
    ("Report_Number", "Report No.:", "Protokół nr:"),
    ("Report_Method", "Test Method:", "Metoda badania:"),
    ("Report_Conditions", "Test Conditions:", "Warunki badania:"),
    ("Report_Calibrated", "calibrated", "wzorcowany"),
    ("Report_Rules_Applied", "Rules Applied:", "Zastosowane zasady:"),
    ("Report_Rules_Text",
     "A result is good when it meets the working values above; as ISO 5707 asks, the d-phase must be at least 15 % and at least 150 ms, the b-phase at least 30 %. The results table of the program rates D in % only.",
     "Wynik jest dobry, gdy spełnia powyższe wartości robocze; zgodnie z ISO 5707 faza d musi wynosić co najmniej 15 % i co najmniej 150 ms, a faza b co najmniej 30 %. Tabela wyników programu ocenia D tylko w %."),
    ("Report_Decimal_Separator", ".", ","),
    ("Report_Impossible_Date", "impossible date stored", "zapisana data niemożliwa"),
    ("Report_Faults", "Faults by Rule:", "Usterki według zasad:"),
    ("Report_Recommendations", "Recommendations", "Zalecenia"),
    ("Report_Next_Test", "Next Test:", "Następne badanie:"),
    ("Report_Chart_Scales", "Vacuum in kPa (channel 1 left, channel 2 right), time in ms, one sample each 10 ms; a, b, c, d: the phases of channel 1 by the result's rate.",
     "Podciśnienie w kPa (kanał 1 z lewej, kanał 2 z prawej), czas w ms, próbka co 10 ms; a, b, c, d: fazy kanału 1 według częstości wyniku."),
    ("Report_No_Results_Refused", "The set holds no results to report.", "Zestaw nie zawiera wyników do protokołu."),
    ("Report_Info_Other_Set_Caption", "The report details file was written for another set; its fields are not used:",
     "Plik danych protokołu zapisano dla innego zestawu; jego pola nie są używane:"),
    ("Report_Info_Set_Aside_Caption", "The report details of another set were set aside; the old file is kept as:",
     "Dane protokołu innego zestawu odłożono; stary plik zachowano jako:"),
    ("Report_Info_Not_Replaced_Caption", "The report details file could not be read, so it is not replaced; save the details under a new name:",
     "Nie można odczytać pliku danych protokołu, więc nie zostanie zastąpiony; zapisz dane pod nową nazwą:"),
    ("Report_Info_Read_Only_Caption", "The report details file is read-only and is not replaced:",
     "Plik danych protokołu jest tylko do odczytu i nie zostanie zastąpiony:"),
    # Main window: the devices window and Connect in the VQ menu.
    ("Form1_Devices_Menu_Caption", "Devices...", "Urządzenia ..."),
    ("Form1_Connect_Menu_Caption", "Connect", "Połącz"),
    ("Form1_Open_Devices_Question",
     "No VQ is known yet. Open the devices window now, to find and pair a VQ or add one by its address?",
     "Nie jest znane jeszcze żadne VQ. Otworzyć teraz okno urządzeń, aby znaleźć i sparować VQ albo dodać je po adresie?"),
    # Main window: the diagnostic log for support in the VQ menu.
    ("Form1_Save_Diagnostic_Log_Caption", "Save Diagnostic Log...", "Zapisz dziennik diagnostyczny ..."),
    ("Form1_Diagnostic_Log_Filter", "Text files (*.txt)", "Pliki tekstowe (*.txt)"),
    ("Form1_Diagnostic_Log_Saved_Caption", "The diagnostic log has been saved. Send this file to support with a description of the fault:",
     "Dziennik diagnostyczny zapisano. Wyślij ten plik do serwisu razem z opisem usterki:"),
    ("Form1_Diagnostic_Log_Not_Saved_Caption", "The diagnostic log could not be written to this file:",
     "Nie można zapisać dziennika diagnostycznego do tego pliku:"),
    # Devices window.
    ("Devices_Window_Caption", "VQ Devices", "Urządzenia VQ"),
    ("Devices_Known_Caption",
     "Known VQs, Tried in This Order",
     "Znane VQ, próbowane w tej kolejności"),
    ("Devices_Found_Caption", "Found by the Bluetooth Search", "Znalezione przez wyszukiwanie Bluetooth"),
    ("Devices_Name_Column", "Name", "Nazwa"),
    ("Devices_Endpoint_Column", "Reached by", "Połączenie"),
    ("Devices_Paired_Column", "Paired", "Sparowane"),
    ("Devices_Address_Column", "Address", "Adres"),
    ("Devices_Signal_Column", "Signal", "Sygnał"),
    ("Devices_Bluetooth", "Bluetooth", "Bluetooth"),
    ("Devices_Yes", "yes", "tak"),
    ("Devices_No", "no", "nie"),
    ("Devices_Not_Known", "not known to BlueZ", "nieznane dla BlueZ"),
    ("Devices_Search_Button", "Search", "Szukaj"),
    ("Devices_Stop_Button", "Stop", "Zatrzymaj"),
    ("Devices_Pair_Button", "Pair", "Paruj"),
    ("Devices_Add_Button", "Add", "Dodaj"),
    ("Devices_Remove_Button", "Remove", "Usuń"),
    ("Devices_Up_Button", "Up", "W górę"),
    ("Devices_Down_Button", "Down", "W dół"),
    ("Devices_Add_Address_Button", "Add by Address...", "Dodaj po adresie ..."),
    ("Devices_Close_Button", "Close", "Zamknij"),
    ("Devices_Power_On_Button", "Switch Bluetooth On", "Włącz Bluetooth"),
    ("Devices_State_Ready",
     "Bluetooth is ready. Switch the VQ on, keep it near, and press Search.",
     "Bluetooth jest gotowy. Włącz VQ, trzymaj je blisko i naciśnij Szukaj."),
    ("Devices_State_No_Bus",
     "The system bus cannot be reached, so Bluetooth cannot be used. VQs on a serial port or a TCP bridge still work.",
     "Nie można połączyć się z magistralą systemową, więc Bluetooth nie działa. VQ na porcie szeregowym lub mostku TCP nadal działają."),
    ("Devices_State_No_Service",
     "The Bluetooth service is not running. Start it (systemctl start bluetooth) and open this window again. VQs on a serial port or a TCP bridge still work.",
     "Usługa Bluetooth nie działa. Uruchom ją (systemctl start bluetooth) i otwórz to okno ponownie. VQ na porcie szeregowym lub mostku TCP nadal działają."),
    ("Devices_State_No_Adapter",
     "This computer has no Bluetooth adapter. Plug one in, or add a VQ on a serial port or a TCP bridge with \"Add by Address...\".",
     "Ten komputer nie ma adaptera Bluetooth. Podłącz adapter albo dodaj VQ na porcie szeregowym lub mostku TCP przyciskiem \"Dodaj po adresie ...\"."),
    ("Devices_State_Powered_Off",
     "Bluetooth is switched off. Switch it on to search for VQs and pair them.",
     "Bluetooth jest wyłączony. Włącz go, aby wyszukać i sparować VQ."),
    ("Devices_Power_On_Question", "Switch Bluetooth on now?", "Włączyć teraz Bluetooth?"),
    ("Devices_Power_On_Failed", "Bluetooth could not be switched on:", "Nie udało się włączyć Bluetooth:"),
    ("Devices_Searching",
     "Searching... Switch the VQ on and keep it near.",
     "Wyszukiwanie ... Włącz VQ i trzymaj je blisko."),
    ("Devices_Search_Failed", "The search could not start:", "Nie można rozpocząć wyszukiwania:"),
    ("Devices_Pick_Found",
     "Pick a device in the list of found devices first.",
     "Najpierw wybierz urządzenie z listy znalezionych."),
    ("Devices_Pin_Prompt", "Type the PIN of", "Wpisz PIN urządzenia"),
    ("Devices_Passkey_Prompt", "Type the passkey shown by", "Wpisz klucz pokazany przez"),
    ("Devices_Confirm_Prompt", "Does the VQ show this passkey?", "Czy VQ pokazuje ten klucz?"),
    ("Devices_Allow_Prompt", "Pair with this device?", "Sparować z tym urządzeniem?"),
    ("Devices_Display_Prompt", "Type this code on the VQ:", "Wpisz ten kod w VQ:"),
    ("Devices_Pair_Done", "Paired, and added to the known VQs:", "Sparowano i dodano do znanych VQ:"),
    ("Devices_Wrong_Pin",
     "The VQ refused the PIN. Pair again and type the PIN of the VQ.",
     "VQ odrzuciło PIN. Sparuj ponownie i wpisz PIN tego VQ."),
    ("Devices_Pair_Declined", "The pairing was cancelled.", "Parowanie przerwano."),
    ("Devices_Pair_No_Device",
     "BlueZ no longer knows this device. Search again with the VQ switched on.",
     "BlueZ nie zna już tego urządzenia. Wyszukaj ponownie przy włączonym VQ."),
    ("Devices_Pair_Failed", "The pairing failed:", "Parowanie nie powiodło się:"),
    ("Devices_Name_Prompt", "Name of the VQ (up to 23 characters):", "Nazwa VQ (do 23 znaków):"),
    ("Devices_Endpoint_Prompt",
     "Address of the VQ: a serial port (/dev/rfcomm0, /dev/ttyUSB0) or a TCP bridge (tcp:HOST:PORT):",
     "Adres VQ: port szeregowy (/dev/rfcomm0, /dev/ttyUSB0) lub mostek TCP (tcp:HOST:PORT):"),
    ("Devices_Edit_Empty_Name", "The name is empty.", "Nazwa jest pusta."),
    ("Devices_Edit_Too_Long", "The name is longer than 23 characters.", "Nazwa ma więcej niż 23 znaki."),
    ("Devices_Edit_Not_Allowed",
     "The name may not hold \"=\" or control characters, start with \"#\" or end with a blank.",
     "Nazwa nie może zawierać \"=\" ani znaków sterujących, zaczynać się od \"#\" ani kończyć spacją."),
    ("Devices_Edit_Bad_Endpoint",
     "The address is neither /dev/... nor tcp:HOST:PORT (port 1 to 65535).",
     "Adres nie jest ani /dev/..., ani tcp:HOST:PORT (port od 1 do 65535)."),
    ("Devices_Edit_Full",
     "The list holds 40 VQs already. Remove one first.",
     "Lista zawiera już 40 VQ. Najpierw usuń jedno."),
    ("Devices_Edit_Listed",
     "A VQ of that name is in the list already.",
     "VQ o tej nazwie jest już na liście."),
    ("Devices_Edit_Cannot_Read",
     "vq_devices cannot be read, so it is not changed:",
     "Nie można odczytać pliku vq_devices, więc nie jest zmieniany:"),
    ("Devices_Edit_Cannot_Write",
     "vq_devices cannot be written (is it read-only?). Nothing was changed:",
     "Nie można zapisać pliku vq_devices (tylko do odczytu?). Nic nie zmieniono:"),
]


def check(texts):
    keys = [key for key, _, _ in texts]
    if len(set(keys)) != len(keys):
        sys.exit("duplicate key")
    for language in (1, 2):  # english, polish
        whole = "".join(f"{key}={values[language - 1]}\r\n" for key, *values in texts)
        for key, *values in texts:
            text = values[language - 1]
            if "\r" in text or "\n" in text:
                sys.exit(f"{key}: a line break must be written as the escape")
            if len(text) > 1022 or len(text.replace("\\r\\n", "\r\n")) > 510:
                sys.exit(f"{key}: text too long")
            at = whole.find(key)
            if not whole.startswith(key + "=", at) or (at > 0 and whole[at - 2:at] != "\r\n"):
                sys.exit(f"{key}: its first occurrence is not its own line; move the line up")


def write_language(path, language):
    lines = "".join(f"{key}={values[language]}\r\n" for key, *values in TEXTS)
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" + lines.encode("utf-16-le"))


def write_bitmap(path, width, height, pixel):
    """A 24-bit bottom-up Windows bitmap; pixel(x, y) gives (r, g, b) with y = 0 at the top."""
    row_size = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        data += row + b"\0" * (row_size - len(row))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


WHITE = (255, 255, 255)


def st_george(x, y):
    return (200, 16, 46) if 10 <= x <= 13 or 6 <= y <= 9 else WHITE


def polish(x, y):
    return WHITE if y < 8 else (220, 20, 60)


def main():
    check(TEXTS)
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    write_language(os.path.join(out, "english.lang"), 0)
    write_language(os.path.join(out, "polski.lang"), 1)
    write_bitmap(os.path.join(out, "english.bmp"), 24, 16, st_george)
    write_bitmap(os.path.join(out, "polski.bmp"), 24, 16, polish)


if __name__ == "__main__":
    main()
