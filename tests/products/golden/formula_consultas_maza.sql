declare @vol numeric(12,4),@Tot_Conc float,@Tot_dilu float 
select @vol=(3.600*1000),@Tot_Conc=sum(qtd_mat_prim_conc/pesesp_base),@Tot_dilu=sum(qtd_mat_prim_dilu/pesesp_base)
FROM tintometria_cad_formula
left join tintometria_cad_base b on id_base=cod_mat_prim and b.id_marca=cod_marca
left join tintometria_cad_montadora m on m.id_marca=cod_marca and cod_motadora=cod_mot
left join PRODUTO ON PRODUTO=id_produto
where cod_marca=7
 and cod_form='FR''12'
and tip_base='POLIESTER'
and isnull(M.des_motadora,cod_mot)='VOLKSWAGEN'
and ISNULL(cod_universal,'')='U-77'
and linha='LEVES'
and Variante='2'
select sum(qtd_conc*val_uni) vlr_conc,sum(qtd_dilu*val_uni) vlr_dilu,sum(qtd_conc*val_cust) ucust_conc,sum(qtd_dilu*val_cust) ucust_dilu
,sum(qtd_conc*val_cusm) cmed_conc,sum(qtd_dilu*val_cusm) cmed_dilu
 from(
SELECT ((qtd_mat_prim_conc*@vol)/NULLIF(@Tot_Conc,0)) qtd_conc,((qtd_mat_prim_dilu*@vol)/NULLIF(@Tot_dilu,0)) qtd_dilu,(PRODPRECVEND/(pesesp_base*embalag_base)) val_uni,(PRODULTPCCOMP/(pesesp_base*embalag_base)) val_cust,(PRODCUSTMEDIO/(pesesp_base*embalag_base)) val_cusm
FROM tintometria_cad_formula
left join tintometria_cad_base b on id_base=cod_mat_prim and b.id_marca=cod_marca
left join tintometria_cad_montadora m on m.id_marca=cod_marca and cod_motadora=cod_mot
left join PRODUTO ON PRODUTO=id_produto
where cod_marca=7
 and cod_form='FR''12'
and tip_base='POLIESTER'
and isnull(M.des_motadora,cod_mot)='VOLKSWAGEN'
and ISNULL(cod_universal,'')='U-77'
and linha='LEVES'
and Variante='2'
) formula
--
declare @vol numeric(12,4),@Tot_Conc float,@Tot_dilu float
select @vol=(3.600*1000),@Tot_Conc=sum(qtd_mat_prim_conc/pesesp_base),@Tot_dilu=sum(qtd_mat_prim_dilu/pesesp_base)
FROM tintometria_cad_formula
left join tintometria_cad_base b on id_base=cod_mat_prim and b.id_marca=cod_marca
left join tintometria_cad_montadora m on m.id_marca=cod_marca and cod_motadora=cod_mot
left join PRODUTO ON PRODUTO=id_produto
where cod_marca=7
 and cod_form='FR''12'
and tip_base='POLIESTER'
and isnull(M.des_motadora,cod_mot)='VOLKSWAGEN'
and ISNULL(cod_universal,'')='U-77'
and linha='LEVES'
and Variante='2'
select cod_mat_prim,des_base,PRODNOME,qtd_conc,qtd_dilu,(qtd_conc*val_uni) vlr_conc,(qtd_dilu*val_uni) vlr_dilu,PRODPRECVEND,pesesp_base,embalag_base
 from(
SELECT cod_mat_prim,des_base,PRODNOME,((qtd_mat_prim_conc*@vol)/NULLIF(@Tot_Conc,0)) qtd_conc,((qtd_mat_prim_dilu*@vol)/NULLIF(@Tot_dilu,0)) qtd_dilu,PRODPRECVEND,(PRODPRECVEND/(pesesp_base*embalag_base)) val_uni,embalag_base,pesesp_base
FROM tintometria_cad_formula
left join tintometria_cad_base b on id_base=cod_mat_prim and b.id_marca=cod_marca
left join tintometria_cad_montadora m on m.id_marca=cod_marca and cod_motadora=cod_mot
left join PRODUTO ON PRODUTO=id_produto
where cod_marca=7
 and cod_form='FR''12'
and tip_base='POLIESTER'
and isnull(M.des_motadora,cod_mot)='VOLKSWAGEN'
and ISNULL(cod_universal,'')='U-77'
and linha='LEVES'
and Variante='2'
) formula
